#pragma once
#include <QString>

class FBDatabase;

// Fills a new database with a small site (demo-site.sql) in one transaction.
void FillDemoSite(FBDatabase &database);

// Points the demo site's controller at a controller on this machine that
// listens on controllerPort over TCP (its panel at the same port), and sets
// the port on which Server serves the monitors. Done before Server starts:
// a running Server reads the row again only when a program bumps REFRESH.
// Throws std::invalid_argument for a port outside 1 to 65535.
void ConnectDemoController(FBDatabase &database, int controllerPort, int monitorPort);

// What a database holds, as text for a terminal: the site, the card owners
// with their keys, the journal, who is inside which zone and the last states
// of the objects.
QString DescribeDatabase(FBDatabase &database);
