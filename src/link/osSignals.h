#pragma once
// Result codes of the board link, each with its name and its text, in one place.
//
// Two sets share some numbers with different meanings: the framed engine's codes
// (TSignalCode, texts untranslated, as the engine reports them) and the codes the
// command layer and the board connection object add (TKavroCode, texts translated
// by the connection object). A number is read in the set of the layer that gave it.

#include <cstdint>
#include <QString>

struct TSignalMessage {
    QString Text;
};

// clang-format off
#define ZC_SIGNAL_CODES(X)                                                                                   \
    X(sig_Success,                 0,   "")                                                                  \
    X(sig_MoreToCome,              1,   "")                                                                  \
    X(sig_ClientConnectionError,   2,   "Client connection error")                                           \
    X(sig_EmptyCommand,            100, "Invalid empty command string")                                      \
    X(sig_InvalidCommand,          101, "Invalid command")                                                   \
    X(sig_InvalidArgument,         102, "Invalid argument '%s'")                                             \
    X(sig_UnrequiredParameter,     103, "Unrequired parameter")                                              \
    X(sig_InvalidArgumentValue,    104, "Invalid argument '%s'")                                             \
    X(sig_ValueRequired,           105, "Required a value in a parameter")                                   \
    X(sig_ParameterAlreadyDefined, 106, "Parameter already defined")                                         \
    X(sig_CommandNotRecognized,    107, "Command '%s' not recognized !")                                     \
    X(sig_ResourceUnavailable,     108, "Resource '%s' don't exist or already in use by another client")     \
    X(sig_InvalidResourceType,     109, "Invalid resource type. Valid range from %d to %d")                  \
    X(sig_InvalidVisibility,       110, "Invalid resource visibility. Valid range from %d to %d")            \
    X(sig_InvalidConnectionMode,   111, "Invalid resource connection mode. Valid range from %d to %d")       \
    X(sig_InvalidTimeoutMode,      112, "Invalid resource timeout mode. Valid range from %d to %d")          \
    X(sig_RemoteConnectionLost,    113, "Remote resource connection has been lost")                          \
    X(sig_CommandParsingError,     114, "Error during command parsing")                                      \
    X(sig_ConnectionActive,        200, "Connection is already active")                                      \
    X(sig_ConnectionInactive,      201, "Connection is inactive")                                            \
    X(sig_OpenConnectionError,     202, "Error in open connection")                                          \
    X(sig_ReceiveError,            203, "Connection receive error")                                          \
    X(sig_ReceiveTimeout,          204, "Connection receive timeout error")                                  \
    X(sig_TransmissionError,       205, "Connection transmission error")                                     \
    X(sig_ChecksumError,           206, "Error in checksum control")                                         \
    X(sig_FileOpenError,           207, "Error in opening file")

// The command layer's (1, 23, 108, 111 to 114, 121, 122) and the connection object's
// own codes with the connection object's texts; any code without a text reads "Error".
#define ZC_KAVRO_CODES(X)                                                                                    \
    X(kvr_Success,               0,   "")                                                                    \
    X(kvr_Failed,                1,   "Error")                                                               \
    X(kvr_BadInformationAnswer,  23,  "Error")                                                               \
    X(kvr_NotConnected,          100, "Error")                                                               \
    X(kvr_NoSymbols,             104, "Unable to load symbols")                                              \
    X(kvr_SymbolsFileUnreadable, 105, "Unable to load symbols from file")                                    \
    X(kvr_NoConnection,          106, "Unable to get connection with %s")                                    \
    X(kvr_NoChecksums,           107, "Unable to get checksums from %s")                                     \
    X(kvr_SymbolsUploadFailed,   108, "Unable to get symbols from %s")                                       \
    X(kvr_InvalidSymbols,        109, "Found invalids symbols on %s")                                        \
    X(kvr_SymbolsMismatch,       110, "Loaded symbols don't match symbols on %s")                            \
    X(kvr_EmptyName,             111, "Empty string")                                                        \
    X(kvr_InvalidName,           112, "Invalid string")                                                      \
    X(kvr_InvalidIndex,          113, "Invalid indexing")                                                    \
    X(kvr_UnknownSymbol,         114, "Unknown symbol")                                                      \
    X(kvr_ConversionError,       121, "Error during internal conversion")                                    \
    X(kvr_InvalidSymbolType,     122, "Error for invalid symbol type")                                       \
    X(kvr_InvalidArguments,      123, "Error for invalid arguments")
// clang-format on

#define ZC_CODE_ENUMERATOR(Name, Code, Text) Name = Code,
enum TSignalCode : uint8_t { ZC_SIGNAL_CODES(ZC_CODE_ENUMERATOR) };
enum TKavroCode : int16_t { ZC_KAVRO_CODES(ZC_CODE_ENUMERATOR) };
#undef ZC_CODE_ENUMERATOR

// The text of a code; empty for a code without an entry.
QString SignalText(uint8_t Code);
// The connection object's untranslated text of a code; "Error" for a code without one.
const char* KavroCodeText(int Code);
