#pragma once

class QObject;

// Questions to the host program: its main form's close-query handler is
// called with a sender whose class says what is asked.

// The main form exists and still has its close-query handler.
bool HasHostHandler();
// The handler's answer, starting from canClose; canClose itself without a handler.
bool AskHost(QObject *sender, bool canClose = false);
