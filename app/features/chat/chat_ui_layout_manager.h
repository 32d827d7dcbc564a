#pragma once

// A chat screen's layout manager: it holds nothing; the screen initialises and releases it.
class ChatUILayoutManager {
public:
    void initialize() { }
    void dispose();
};
