// The local date a save is stamped with, which tests can fix.
#pragma once

struct SaveCalendarDate {
    int year;   // four digits
    int month;  // 1-12
    int day;    // 1-31
};

// Today's local date, or the date a test has set.
SaveCalendarDate CurrentSaveDate();

// Tests: every later CurrentSaveDate gives `*date`; null returns to the
// clock.
void SetSaveDateForTests(const SaveCalendarDate* date);
