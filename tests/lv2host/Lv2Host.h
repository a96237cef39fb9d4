#pragma once

#include "UridMap.h"

#include <lilv/lilv.h>
#include <lv2/options/options.h>

#include <map>
#include <string>

/** What an LV2 host sets up once for a plug-in: a lilv world that sees only one folder of bundles, the
    plug-in found there, and the features its instances get (URID map and unmap, options with the block
    length, bounded block length). */
class Lv2Host
{
public:
    Lv2Host (const char* bundleFolder, const char* pluginUri, double sampleRate, int blockSize);
    ~Lv2Host();

    /** Each property the plug-in's description lists as patch:writable, by its rdfs:label. */
    std::map<std::string, std::string> propertiesByLabel() const;

    const LV2_Feature* const* features() const { return featureList; }

    const double sampleRate;
    const int blockSize;

    UridMap urids;
    LilvWorld* const world;
    const LilvPlugin* plugin = nullptr; // null when the folder holds no such plug-in

private:
    std::string nodeText (const LilvNode* subject, const char* predicateUri) const;

    const int32_t blockLength;
    LV2_Options_Option options[3];
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedBlockLengthFeature;
    const LV2_Feature* featureList[5];
};
