// The SDK key comes from the build (the TIDEMAW_ADS_SDK_KEY cache value), defined for this one
// file so that changing it rebuilds nothing else.
#include "engine/platform/Ads.h"

#ifndef TIDEMAW_ADS_SDK_KEY
#define TIDEMAW_ADS_SDK_KEY ""
#endif

namespace eng {

const std::string& buildAdsKey() {
  static const std::string key = TIDEMAW_ADS_SDK_KEY;
  return key;
}

}  // namespace eng
