#pragma once

// Qt's own texts and calendars in Russian, whatever the machine's locale:
// Qt's translations (standard buttons, context menus, file dialogs) and a
// Russian locale for every calendar (month and weekday names). Numbers keep
// the default locale, so that parsing and stored values stay as they are.
// Once per application object; every program calls it at start.
void LoadQtTexts();
