// KeyTable.h - every key and mouse action of the window with what it does,
// in one table: the key help dialog (F1), the usage text and the man page's
// KEYS section are all made from it. No widgets but the dialog's.
#pragma once

#include <span>
#include <string>

class QWidget;

namespace Form1 {

struct KeyAction {
  const char* keys;    // "Page Up, Page Down"
  const char* action;  // what it does, in English
};

std::span<const KeyAction> KeyActions();

// The table as plain text for the usage: one entry a line or more, the
// action wrapped beside its keys.
std::string KeyTableText();

// The table as the man page's KEYS entries: ".TP", ".B keys", the action.
std::string KeyTableRoff();

// The key help: a modal dialog listing the table, closed with Escape.
void ShowKeyHelp(QWidget* parent);

}  // namespace Form1
