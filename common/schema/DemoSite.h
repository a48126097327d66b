#pragma once
#include <QString>

class FBDatabase;

// Fills a new database with a small site (demo-site.sql) in one transaction.
void FillDemoSite(FBDatabase &database);

// What a database holds, as text for a terminal: the site, the card owners
// with their keys, the journal, who is inside which zone and the last states
// of the objects.
QString DescribeDatabase(FBDatabase &database);
