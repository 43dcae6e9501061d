#pragma once
// The control protocol of the emulator: one JSON object a line in, one reply line out.
//
//   {"cmd":"get","symbol":"INTFMON.StartJob"}            -> {"ok":true,"values":[1]}
//   {"cmd":"set","symbol":"INTFMON.MonitorO","first":3,"values":[7,8]}
//   {"cmd":"log","from":0}                               -> {"ok":true,"log":[{...}]}
//   {"cmd":"faults","badChecksum":true,"commands":["IS"],"remaining":1}
//
// Every command is listed in the README of the emulator.

#include "BsJson.h"

#include <string>
#include <vector>

namespace boardsim {

class Server;

std::string HandleControlLine(Server& server, const std::string& line);
Json HandleControl(Server& server, const Json& request);
// The names the control interface answers, in the order of its table.
std::vector<std::string> ControlCommandNames();

} // namespace boardsim
