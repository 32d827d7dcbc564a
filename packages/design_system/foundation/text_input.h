#pragma once

// What the Enter key does in a text field.
enum class TextInputAction { none, done, go, search, send, next, previous, newline };

// The kind of text a field takes; on the desktop it only hints the input method.
enum class TextInputType { text, multiline, number, phone, datetime, emailAddress, url, visiblePassword, name };
