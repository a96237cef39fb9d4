#pragma once

#include <lv2/urid/urid.h>

#include <deque>
#include <mutex>
#include <string>

/** The URID map and unmap a host hands its plug-ins: each URI gets the next number, from 1. A plug-in may
    map from any thread, so the table is locked. */
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::mutex lock;
    std::deque<std::string> uris; // a deque keeps the strings where unmap's callers point
};
