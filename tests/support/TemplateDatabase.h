#pragma once
#include "TestDatabase.h"

// The database most tests start from: a private copy of the template
// database (the full schema, no site data).
class TemplateDatabase : public TestDatabase
{
public:
    TemplateDatabase() : TestDatabase(FromTemplate) {}
};
