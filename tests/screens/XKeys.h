#pragma once

#include <QString>

#include <cstdint>

struct xcb_connection_t;

namespace korvana::test {

// Key presses into a window of an X display, as a keyboard would send them (synthetic core events;
// the program's own key handling takes them like real ones). Printable Latin-1 text is typed with
// Shift where the keyboard map puts the character on a shifted level.
class XKeys {
public:
    static constexpr uint32_t Tab = 0xff09;
    static constexpr uint32_t Return = 0xff0d;
    static constexpr uint32_t Escape = 0xff1b;
    static constexpr uint32_t Down = 0xff54;
    static constexpr uint32_t Up = 0xff52;
    static constexpr uint32_t Space = 0x20;
    // Modifier state of a press (X's masks).
    static constexpr uint16_t Shift = 1;
    static constexpr uint16_t Control = 4;

    XKeys(const QString &display, uint32_t window);
    ~XKeys();
    XKeys(const XKeys &) = delete;
    XKeys &operator=(const XKeys &) = delete;

    bool ok() const { return m_conn && m_window; }
    // Presses and releases one key (by its X keysym) with the modifiers held; false when the keyboard
    // has no such key.
    bool press(uint32_t keysym, uint16_t modifiers = 0);
    bool type(const QString &text);

private:
    // The key and whether Shift reaches the keysym; 0 when no key has it.
    uint8_t keycodeFor(uint32_t keysym, bool *shifted = nullptr) const;

    xcb_connection_t *m_conn = nullptr;
    uint32_t m_window = 0;
    uint32_t m_root = 0;
    // Distinct, rising event times: equal times on a release and the next press read as key repeat.
    uint32_t m_time = 1000;
};

// The id of the mapped top-level window titled `title`, or 0.
uint32_t findWindow(const QString &display, const QString &title);

} // namespace korvana::test
