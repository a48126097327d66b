#pragma once
// What the programs that queue commands and the servers that carry them out
// both know of a command code.

// Commands to doors and outputs: carried out at once or not at all.
bool IsPromptCommand(int event);

// An information row that tells a client its door or output command was
// given up: its panel does not answer, or the command waited too long.
inline bool IsFailedPromptCommandRow(int infoEvent)
{
    return infoEvent < 0 && IsPromptCommand(-infoEvent);
}
