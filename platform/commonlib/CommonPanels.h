#pragma once
#include <QString>

// What a unit of each panel model (PANELS.PTYPE) holds, and the names of its
// input and output ports. The application number comes first; a type without
// an entry holds nothing.

int GetN_READER(int app, int type);  // readers
int GetN_IN(int app, int type);      // inputs per reader
int GetN_OUT(int app, int type);     // outputs
int GetN_GUARD(int app, int type);   // guard panels behind an access panel
int GetN_OUTS(int app, int type);    // output groups
int GetN_SHLEIF(int app, int type);  // alarm loops
int GetN_PYRONIX(int app, int type); // keypads
int GetN_CAMS(int app, int type);    // cameras
int GetN_WEIGHTS(int app, int type); // scales
int GetN_TZS(int app, int type);     // time-zone intervals the panel keeps per time zone
int GetN_DD5(int app, int type);     // user records a guard panel keeps for its keypads

// The model's time quantum in seconds: times of inputs and outputs
// (PDEVICES.PAR21, PAR30) are stored as whole quanta.
double GetTIMES(int app, int type);

// Names of input and output ports by index; empty past the model's last port.
QString GetIN_NAME(int app, int type, int index);
QString GetOUT_NAME(int app, int type, int index);
