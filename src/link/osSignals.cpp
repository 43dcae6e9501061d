#include "osSignals.h"

#include <array>

namespace {
const std::array<TSignalMessage, 256>& Table() {
    static const std::array<TSignalMessage, 256> table = [] {
        std::array<TSignalMessage, 256> t;
        auto set = [&t](int code, const char* text) { t[size_t(code)].Text = QString::fromLatin1(text); };
        set(2, "Client connection error");
        set(100, "Invalid empty command string");
        set(101, "Invalid command");
        set(102, "Invalid argument '%s'");
        set(103, "Unrequired parameter");
        set(104, "Invalid argument '%s'");
        set(105, "Required a value in a parameter");
        set(106, "Parameter already defined");
        set(107, "Command '%s' not recognized !");
        set(108, "Resource '%s' don't exist or already in use by another client");
        set(109, "Invalid resource type. Valid range from %d to %d");
        set(110, "Invalid resource visibility. Valid range from %d to %d");
        set(111, "Invalid resource connection mode. Valid range from %d to %d");
        set(112, "Invalid resource timeout mode. Valid range from %d to %d");
        set(113, "Remote resource connection has been lost");
        set(114, "Error during command parsing");
        set(200, "Connection is already active");
        set(201, "Connection is inactive");
        set(202, "Error in open connection");
        set(203, "Connection receive error");
        set(204, "Connection receive timeout error");
        set(205, "Connection transmission error");
        set(206, "Error in checksum control");
        set(207, "Error in opening file");
        return t;
    }();
    return table;
}
} // namespace

QString SignalText(uint8_t Code) { return Table()[Code].Text; }
