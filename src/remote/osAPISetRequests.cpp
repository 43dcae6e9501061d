// The settings group ("set"): overrides, numbered parameters and the program zero.

#include "osAPIRequests.h"

const std::vector<TAPIRequestInfo>& APISetRequests() {
    static const std::vector<TAPIRequestInfo> table = {};
    return table;
}
