// The C entry points of the window module (zedezo-window.so), looked up by
// name with dlsym.
#pragma once

#include "front_end.h"

extern "C" {
using ZedezoWindowDisplayReachableFunction = bool (*)();
using ZedezoMakeWindowFrontEndFunction = host::FrontEnd* (*)(host::HostSession& session);
}

inline constexpr const char* kWindowModuleName = "zedezo-window.so";
inline constexpr const char* kWindowDisplayReachableSymbol = "ZedezoWindowDisplayReachable";
inline constexpr const char* kMakeWindowFrontEndSymbol = "ZedezoMakeWindowFrontEnd";
