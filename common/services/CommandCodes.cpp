/*
 * Answers from a fixed list; other codes, negative ones included, give false.
 */
#include "CommandCodes.h"

bool IsPromptCommand(int event)
{
    switch (event) {
    case 131: case 132: case 133: case 134: case 139: return true;
    default: return false;
    }
}
