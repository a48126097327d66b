#pragma once

class Field;

// A field that holds whole numbers (also day numbers, milliseconds, seconds).
bool IsIntegerField(const Field *field);
