#pragma once

#include "platform/foundation/Error.h"

class PennantFlexAd;

// How a markup ad's decoder reports that its view tree is built, or that it failed.
class PennantFlexAdDelegate {
public:
    virtual ~PennantFlexAdDelegate() = default;
    virtual void flexAdDidLoad(PennantFlexAd& flexAd) = 0;
    virtual void flexAdDidFailLoadWithError(PennantFlexAd& flexAd, const core::Error& error) = 0;
};
