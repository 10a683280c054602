#pragma once
// The settings pass: one loader per module at start-up and one saver per module at exit, in one
// fixed order that the program's table shows (rows of modules not built yet stay empty). The
// exit pass runs inside one registry batch, so the profile file is written once, and only after
// the load pass ran: a start-up that failed earlier must not overwrite the user's settings with
// built-in defaults.
#include <cstddef>

struct SettingsRow {
    const char *name; // the loader's name, for reading the table
    void (*load)();   // null: nothing to load at start-up
    void (*save)();   // null: nothing to save at exit
};

class SettingsPass {
public:
    // `rows` must outlive the pass.
    SettingsPass(const SettingsRow *rows, std::size_t count) : m_rows(rows), m_count(count) {}

    // Runs every loader in table order and notes that the settings were loaded.
    void LoadAll();
    // Runs every saver in table order inside one registry batch; nothing when LoadAll never ran.
    // Answers whether it saved.
    bool SaveAll();
    bool IsLoaded() const { return m_loaded; }

private:
    const SettingsRow *m_rows;
    std::size_t m_count;
    bool m_loaded = false;
};
