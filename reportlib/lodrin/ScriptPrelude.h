#pragma once
#include <QJSValue>

class QJSEngine;
class QObject;

// Runs a script part that a C++ object offers a report's engine: the
// prelude is a function of (the object, the global object, more...) that
// defines the script's names over the object's calls. The object stays
// owned by C++. A prelude that fails is logged under the name of what it
// installs; the report runs without it.
void InstallScriptPrelude(QJSEngine &engine, QObject *calls, const char *prelude, const char *what,
                          const QJSValueList &more = {});
