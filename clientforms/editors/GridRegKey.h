#pragma once
#include <QString>

class TDBGridEh;

// The settings key of a grid for the current user, taken from the root of
// the store: the program's key, the grid's form, the user's id and the
// grid's name ("\<program key>\<form>\<user id>\<grid>"), where the grid
// layout is kept too. Its columns' keys follow with "\" and the field name.
QString GridRegKey(const TDBGridEh *grid);
