// Esc held at the start, asked of a real X server: the key is pressed and released through
// the server's test extension, which Xvfb carries.

#include "osKeyboardState.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace {

// The XTEST extension key that xcb uses to look up the extension's major opcode, both for the
// presence check in the test and for each FakeInput request.
xcb_extension_t XTestExtension = {"XTEST", 0};

// The test extension's FakeInput request (minor opcode 2).
struct TFakeInputRequest {
    uint8_t MajorOpcode;
    uint8_t MinorOpcode;
    uint16_t Length;
    uint8_t Type;
    uint8_t Detail;
    uint8_t Pad0[2];
    uint32_t Time;
    xcb_window_t Root;
    uint8_t Pad1[8];
    int16_t RootX;
    int16_t RootY;
    uint8_t Pad2[7];
    uint8_t DeviceId;
};
// FakeInput has a fixed 36-byte body, so the fields must pack with no hidden padding; xcb derives
// the request's length word from this size (36 / 4 = 9 units).
static_assert(sizeof(TFakeInputRequest) == 36);

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_keycode_t EscapeKeycode(xcb_connection_t* C) {
    const xcb_setup_t* setup = xcb_get_setup(C);
    // The keyboard mapping covers every keycode from min to max inclusive; for example, 8..255
    // gives 248 keycodes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        C, xcb_get_keyboard_mapping(C, setup->min_keycode, uint8_t(count)), nullptr);
    xcb_keycode_t code = 0;
    if (mapping) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        // Keysyms come flattened, keysyms_per_keycode to a keycode, so index i belongs to keycode
        // min + i / per; with 4 per keycode, i = 37 gives min + 9. The first match wins, and 0
        // stays the answer when nothing matches or the reply failed.
        for (int i = 0; i < count * mapping->keysyms_per_keycode && !code; ++i)
            if (syms[i] == 0xff1b)
                code = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    std::free(mapping);
    return code;
}

void FakeKey(xcb_connection_t* C, xcb_keycode_t Code, bool Press) {
    // Zeroed, so the padding, time, pointer position and device id all go out as 0.
    TFakeInputRequest r{};
    r.Type = Press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    r.Detail = Code;
    r.Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    // xcb fills the opcode and length and uses the two slots before the request.
    iovec parts[3] = {};
    parts[2].iov_base = &r;
    parts[2].iov_len = sizeof r;
    // One iovec, minor opcode 2, and isvoid 1 because FakeInput has no reply; being void is what
    // lets xcb_request_check collect its error.
    xcb_protocol_request_t request = {1, &XTestExtension, 2, 1};
    // Checked, so a protocol error comes back through xcb_request_check instead of the event
    // queue; the check also flushes the request to the server before returning.
    const unsigned int sequence = xcb_send_request(C, XCB_REQUEST_CHECKED, parts + 2, &request);
    xcb_generic_error_t* error = xcb_request_check(C, xcb_void_cookie_t{sequence});
    EXPECT_EQ(error, nullptr);
    std::free(error);
}

} // namespace

TEST(StartupKeys, EscHeldIsReadFromTheServer) {
    SetEscapeKeyHeldSeam({});
    xcb_connection_t* c = Connection();
    ASSERT_NE(c, nullptr);
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &XTestExtension);
    ASSERT_TRUE(xtest && xtest->present);
    const xcb_keycode_t esc = EscapeKeycode(c);
    ASSERT_NE(esc, 0);

    EXPECT_FALSE(EscapeKeyHeld());
    // A neighbouring key held is not Esc.
    FakeKey(c, xcb_keycode_t(esc + 1), true);
    EXPECT_FALSE(EscapeKeyHeld());
    // Released before Esc goes down, so only Esc is held when the next answer is read.
    FakeKey(c, xcb_keycode_t(esc + 1), false);
    FakeKey(c, esc, true);
    EXPECT_TRUE(EscapeKeyHeld());
    FakeKey(c, esc, false);
    EXPECT_FALSE(EscapeKeyHeld());
}
