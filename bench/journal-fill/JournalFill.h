#pragma once

class FBDatabase;

namespace bench {

constexpr int JournalFirstDay = 730120; // 01.01.2000
constexpr int JournalRowsPerDay = 12000;

// Journal rows as the Server writes them: a moment every 7 s from the first
// day on, 50 kinds of event on 977 objects, references to the schema's empty
// rows, an object name and a comment.
void FillJournal(FBDatabase &db, int rows);

} // namespace bench
