/*
 * Answers whether Esc is physically down by asking the X server directly, and lets tests install a
 * replacement function that takes precedence. EscapeKeyHeld uses that function when one is set.
 * Otherwise it calls PlatformEscapeKeyHeld, which finds the application's X connection and passes
 * it to XcbKeyHeld. In a build without XCB support the fallback is always false.
 */
#include "osKeyboardState.h"

#include "osCoreLog.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <utility>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define ZC_HAVE_XCB 1
#endif

namespace {

std::function<bool()>& EscapeKeyHeldSeam() {
    static std::function<bool()> seam;
    return seam;
}

#ifdef ZC_HAVE_XCB
// The X keysym of Esc: the key codes that carry it depend on the keyboard map, so they
// are looked up rather than assumed.
constexpr xcb_keysym_t kKeysymEscape = 0xff1b;

bool XcbKeyHeld(xcb_connection_t* Connection, xcb_keysym_t Keysym) {
    const xcb_setup_t* setup = xcb_get_setup(Connection);
    const xcb_keycode_t first = setup->min_keycode;
    // Covers every key code the server reports, from min to max inclusive; for example, codes
    // 8..255 give 248 entries.
    const int count = int(setup->max_keycode) - int(first) + 1;
    xcb_get_keyboard_mapping_cookie_t mappingCookie =
        xcb_get_keyboard_mapping(Connection, first, uint8_t(count));
    // Both requests are sent before either reply is awaited, so the two queries share one round
    // trip.
    xcb_query_keymap_cookie_t keymapCookie = xcb_query_keymap(Connection);
    xcb_get_keyboard_mapping_reply_t* mapping =
        xcb_get_keyboard_mapping_reply(Connection, mappingCookie, nullptr);
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(Connection, keymapCookie, nullptr);
    bool held = false;
    if (mapping && keymap) {
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perCode = mapping->keysyms_per_keycode;
        // The mapping holds keysyms_per_keycode symbols for each code in a row, so code first + i
        // starts at index i * perCode. Every code that carries Esc in any column is tested, and
        // the scan stops at the first one found held.
        for (int i = 0; i < count && !held; ++i) {
            const int code = int(first) + i;
            for (int k = 0; k < perCode; ++k) {
                if (keysyms[i * perCode + k] != Keysym)
                    continue;
                // One bit per key code, the lowest code in bit 0 of the first byte.
                held = (keymap->keys[code / 8] >> (code % 8)) & 1;
                break;
            }
        }
    } else {
        qCWarning(lcCore) << "The X server did not answer the key map query.";
    }
    // xcb allocates the replies with malloc, so they are released with free; a null reply from a
    // failed query is harmless to free.
    std::free(mapping);
    std::free(keymap);
    return held;
}
#endif

bool PlatformEscapeKeyHeld() {
#ifdef ZC_HAVE_XCB
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a GUI application, or on a platform other than X11, there is no connection to ask
    // and the key counts as not held.
    if (!gui)
        return false;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    return XcbKeyHeld(x11->connection(), kKeysymEscape);
#else
    return false;
#endif
}

} // namespace

bool EscapeKeyHeld() {
    const std::function<bool()>& seam = EscapeKeyHeldSeam();
    return seam ? seam() : PlatformEscapeKeyHeld();
}

void SetEscapeKeyHeldSeam(std::function<bool()> Seam) {
    EscapeKeyHeldSeam() = std::move(Seam);
}
