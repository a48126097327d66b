#pragma once
#include <QString>

class FBDatabase;

// The user objects of a database as sorted text lines, one per domain,
// generator, table (with its columns), view, procedure, trigger, index,
// constraint and database event, read from the system tables. Two databases
// with the same schema give the same text; the checked-in catalogue.txt holds
// the text of a database built from our schema.
QString SchemaCatalogue(FBDatabase &database);
// The source texts of the views, triggers and procedures that the catalogue
// leaves out, as sorted lines "view NAME: text" and so on.
QString SchemaSources(FBDatabase &database);
