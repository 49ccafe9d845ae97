// The two process-wide date formatters of the guide.
//
// dateFormatterA reads and writes version dates ("yyyyMMdd": extras, guide and patch file
// names, the side index, the update-info file); dateFormatterB reads offer dates
// ("yyyy-MM-dd"). Both are Gregorian with ASCII digits whatever the device's calendar or locale,
// and a text reads as the start of that day in the device's time zone.
// Thread contract: created once on first use; any thread.
#pragma once

#include "platform/foundation/CivilDate.h"

const platform::DateFormatter& dateFormatterA();
const platform::DateFormatter& dateFormatterB();
