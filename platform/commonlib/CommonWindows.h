#pragma once
#include <QString>

// Window placement kept in the settings store under a form's key.
struct TWndPos
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int State = 0;    // 0 normal, 1 minimised, 2 maximised
    int Monitor = -1; // none
    bool KeyPreview = false;
};

// Fills pos from the placement stored under key. A form without a sizeable
// border keeps its own size, and one without a border (or with a tool-window
// border) its own state. Non-zero, with pos unchanged, when nothing is stored.
int LoadWndPos(const QString &key, TWndPos &pos, bool sizeable, bool noBorderOrTool);

// Stores the placement under key (created when missing); the size only for a
// form with a sizeable border.
void SaveWndPos(const QString &key, const TWndPos &pos, bool sizeable);
