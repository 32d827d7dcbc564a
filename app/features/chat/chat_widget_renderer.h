#pragma once

// A chat screen's widget renderer: it holds nothing; the screen initialises and releases it.
class ChatWidgetRenderer {
public:
    void initialize() { }
    void dispose();
};
