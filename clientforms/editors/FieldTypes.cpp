/*
 * Checks a field's data type against three integer types; the field must not be null.
 */
#include "FieldTypes.h"

#include "Field.h"

bool IsIntegerField(const Field *field)
{
    const FieldType type = field->dataType();
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::LargeInt;
}
