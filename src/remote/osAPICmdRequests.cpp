// The command group ("cmd"): each command calls the manager operation the panels call.

#include "osAPIRequests.h"

const std::vector<TAPIRequestInfo>& APICmdRequests() {
    static const std::vector<TAPIRequestInfo> table = {};
    return table;
}

void APIReleaseConnectionJog(TAPITCPServerContext&) {}
