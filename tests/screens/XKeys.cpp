/*
 * Sends synthetic key presses to one X window for screen tests, and findWindow looks up a window
 * id by its title. The constructor opens an XCB connection and gives the window keyboard focus.
 * press looks up the keycode for a keysym in the server's keyboard mapping and sends a press and a
 * release event to the window, with increasing timestamps and short sleeps between them. type maps
 * each character to a keysym and calls press.
 */
#include "XKeys.h"

#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace korvana::test {

XKeys::XKeys(const QString &display, uint32_t window)
    : m_window(window)
{
    // When the connection has an error it is still disconnected to free it, and m_conn becomes
    // null, which the destructor checks.
    m_conn = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(m_conn)) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        return;
    }
    // The root window of the first screen fills the root field of each sent event.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    // The window takes the keyboard focus, as a click into it would give it.
    xcb_set_input_focus(m_conn, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    xcb_flush(m_conn);
}

XKeys::~XKeys()
{
    if (m_conn)
        xcb_disconnect(m_conn);
}

// The keyboard mapping is fetched again on every call. The result is 0 when there is no reply or
// the keysym is not in the first two columns. The reply is allocated by XCB and freed with
// std::free.
uint8_t XKeys::keycodeFor(uint32_t keysym, bool *shifted) const
{
    const xcb_setup_t *setup = xcb_get_setup(m_conn);
    const uint8_t first = setup->min_keycode;
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t *reply
        = xcb_get_keyboard_mapping_reply(m_conn, xcb_get_keyboard_mapping(m_conn, first, count), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    uint8_t found = 0;
    // The unshifted column first, then the shifted one.
    for (int level = 0; level < 2 && level < perCode && !found; ++level) {
        for (int i = 0; i < count && !found; ++i) {
            // The mapping is one row of perCode keysyms per keycode, starting at min_keycode.
            if (syms[i * perCode + level] == keysym) {
                found = uint8_t(first + i);
                if (shifted)
                    *shifted = level == 1;
            }
        }
    }
    std::free(reply);
    return found;
}

bool XKeys::press(uint32_t keysym, uint16_t modifiers)
{
    QThread::msleep(60); // the program handles one key before the next
    if (!ok())
        return false;
    bool shifted = false;
    const uint8_t code = keycodeFor(keysym, &shifted);
    if (!code)
        return false;
    // A keysym found only in the shifted column gets Shift added to the caller's modifiers.
    if (shifted)
        modifiers |= Shift;
    for (const uint8_t type : { uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE) }) {
        xcb_key_press_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = type;
        ev.detail = code;
        // Each event is stamped 40 later than the one before, so a press always precedes its
        // release in time.
        m_time += 40;
        ev.time = m_time;
        ev.root = m_root;
        ev.event = m_window;
        ev.child = XCB_NONE;
        ev.same_screen = 1;
        ev.state = modifiers;
        const uint32_t mask = type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        // The mask matches the event type, and the event is delivered to the window itself.
        xcb_send_event(m_conn, 0, m_window, mask, reinterpret_cast<const char *>(&ev));
        xcb_flush(m_conn);
        QThread::msleep(30);
    }
    return true;
}

// Typing stops at the first character that cannot be pressed and returns false, and any earlier
// characters have already been sent.
bool XKeys::type(const QString &text)
{
    for (const QChar c : text) {
        // Latin-1 keysyms equal their code points; capitals are the letter's key with Shift.
        const uint32_t sym = c.isUpper() ? c.toLower().unicode() : c.unicode();
        if (!press(sym, c.isUpper() ? Shift : 0))
            return false;
    }
    return true;
}

// Returns 0 if xwininfo does not finish within ten seconds or no line matches.
uint32_t findWindow(const QString &display, const QString &title)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"),
        { QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree") });
    if (!p.waitForFinished(10000))
        return 0;
    // The quotes around the title match the whole title as xwininfo prints it, not a part of a
    // longer one.
    const QString needle = QLatin1Char('"') + title + QLatin1Char('"');
    // Both dimensions need at least three digits, e.g. " 800x600+0+0".
    static const QRegularExpression sized(QStringLiteral("\\s(\\d{3,})x(\\d{3,})[+-]"));
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // The top-level window with its title and a real size (not the 1x1 leader window).
        if (line.contains(needle) && sized.match(line).hasMatch())
            return line.trimmed().section(QLatin1Char(' '), 0, 0).toUInt(nullptr, 16);
    }
    return 0;
}

} // namespace korvana::test
