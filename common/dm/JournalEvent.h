#pragma once
// One journal event as one value: made once where the event is learned of,
// completed on its way (the Server's recorder adds what the key's record
// says), and written by TDM::AddEvent. An empty QVariant is NULL.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// Journal event codes (EVENTS.EVENT) that programs write by name.
enum TEventCode : int {
    EVENT_START = 3,            // a program started, its user logged in
    EVENT_FINISH = 4,
    EVENT_KEYUSE = 29,          // one use of a counted key
    EVENT_PANEL = 90,           // a panel's own state: answering, clock
    EVENT_KORVANEL = 91,        // the portable reader
    EVENT_KEYRIGHT = 100,       // a passage granted
    EVENT_KEYDENIED = 101,
    EVENT_ACTIVE_IN = 102,      // an input went active
    EVENT_OUTPUT_ON = 103,
    EVENT_INPUT_RESTORED = 104,
    EVENT_OUTPUT_OFF = 105,
    EVENT_INPUT_FAULT = 106,
    EVENT_INPUT_NOTED = 109,    // an active input that journals a row of its own
    EVENT_INPUT_IN_GRANT = 110, // an input within its window after a grant
    EVENT_INPUT_NO_GRANT = 111, // an input outside any grant's window
    EVENT_INPUT_REPORTED = 112, // an input that reports to the active one
    EVENT_UNCONFIRMED = 114,    // a passage whose confirmation never came
    EVENT_EXIT_BUTTON = 115,
    EVENT_CONFIRMED = 116,      // a passage its input confirmed
    EVENT_FIRE = 117,           // guard zone events 117 to 121 and 124
    EVENT_ZONE_ALARM = 118,
    EVENT_ZONE_FAULT = 119,
    EVENT_ZONE_ARMED = 120,
    EVENT_ZONE_DISARMED = 121,
    EVENT_ARMED = 122,          // a panel's guard armed, disarmed
    EVENT_DISARMED = 123,
    EVENT_NOTON = 124,
    EVENT_GZONE_DEVICE = 125,   // a guard zone's device
    EVENT_SYSTEM = 126,         // the system's own: anti-passback reset, a full disk
    EVENT_ACTION = 135,         // a reaction
    EVENT_BUTTON_PASS = 136,
    EVENT_PASS = 137,
    EVENT_APB_BREACH = 138,
    EVENT_LOOP_ARMED = 139,     // a loop or guard zone of an older panel
    EVENT_LOOP_DISARMED = 140,
};

// Comment types (EVENTS.COMMENTTYPE) that programs choose by name.
enum TCommentType : int {
    COMMENT_CLOCK_SET = 31,           // the panel's clock was set
    COMMENT_CLOCK_OLD = 49,           // the clock the panel had before
    COMMENT_PANEL_SILENT = 51,        // the panel stopped answering
    COMMENT_PANEL_BACK = 52,          // the panel answers again
    COMMENT_INPUT_FAULT_FIRST = 60,   // 60 to 63: input faults with a zone device row
    COMMENT_WAITS_CONFIRM_CODE2 = 78, // a passage (hardware code 2) waiting for its input
    COMMENT_CONFIRM_TIMED_OUT = 79,
    COMMENT_WAITS_CONFIRM = 80,       // any other passage waiting for its input
    COMMENT_BARCODE_KEY = 81,         // a known key at a barcode reader
    COMMENT_CONFIRM_OVERTAKEN = 83,   // a later passage ended the wait
    COMMENT_DEVICE_ARMED = 95,        // a guard zone's device armed, disarmed
    COMMENT_DEVICE_DISARMED = 96,
    COMMENT_MANUAL_PASS = 108,        // a person let through by command
    COMMENT_VISITOR_KEY = 109,        // the key's card type 3
    COMMENT_STOPPED_KEY = 110,
    COMMENT_COUNTED_KEY = 111,        // the key's card type 2
    COMMENT_DISK_FULL = 200,          // the journal stood still for want of disk room
};

// A key of a panel's key list: the panel's index in the controller tree and
// the key's slot in that list (slot 0 is the list's first key).
struct TKeyRef
{
    int panel = 0;
    int slot = 0;
    bool operator==(const TKeyRef &) const = default;
};

struct TJournalEvent
{
    int event = 0;
    QVariant commentType;
    QVariant comment;
    QVariant pObject;
    // The key as the event names it: a key of a panel's list, which the
    // Server's recorder turns into pKey, pCard and the key's levels; or a
    // card ID in pCard.
    std::optional<TKeyRef> keyRef;
    int pKey = 0;
    int pCard = 0;
    QDateTime moment;   // invalid: now (whole seconds but for EVENT_ACTION)
    int pAZoneIn = 0;
    int pAZoneOut = 0;
    int pVideo = 0;     // the still frame (EVVIDEO)
    int pALevel = 0;
    int pGLevel = 0;
    int pCardType = 0;
    QDateTime dFrom;    // invalid: none
    QDateTime dTo;
    int pMaket = 0;
    QString lObject;    // empty: the database names the object
    // The user the event is written for: a device's user, the operator who
    // gave a command; none: the operator logged in to this program.
    std::optional<int> pUser;
};
