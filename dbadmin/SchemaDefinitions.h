#pragma once
#include <QString>

// The definitions of the current schema, looked up by object, so that the
// upgrade creates every object exactly as a newly created database holds it.
// Each lookup throws std::logic_error when the schema lacks the object: the
// upgrade script and the schema must name the same objects.

// The CREATE statement of a domain, generator, table, view, procedure or
// trigger ("VIEW", "VCARDS"); index statements by the index name ("INDEX").
QString SchemaDefinition(const QString &kind, const QString &name);
// A trigger's definition as "CREATE OR ALTER TRIGGER", for a trigger that
// gets its new body in place.
QString SchemaTriggerReplacement(const QString &name);
// A column as its table's definition gives it ("PAR11 D_INT DEFAULT 5000").
QString SchemaColumn(const QString &table, const QString &column);
// The column's position in its table, counted from 1.
int SchemaColumnPosition(const QString &table, const QString &column);
// The statement that adds the foreign key of a table's column, with the
// constraint and index names the programs rely on.
QString SchemaForeignKey(const QString &table, const QString &column);
