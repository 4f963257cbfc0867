// LTURLGeneratorPattern: a pattern read the other way round, building a URL
// from an object's properties. "zd://user/(userID)/(name)" over an object
// whose exported properties userID and name are 7 and "x" gives
// "zd://user/7/x"; "(author.userID)" reads a chain of properties.
#pragma once

#include "lattice/navigator/LTURLPattern.h"

#include <string>

namespace zd {

class LTURLGeneratorPattern : public LTURLPattern {
public:
    LTURLGeneratorPattern() = default;
    explicit LTURLGeneratorPattern(std::string targetClass) : targetClass_(std::move(targetClass)) {}

    const std::string& targetClass() const { return targetClass_; }
    void setTargetClass(std::string className) { targetClass_ = std::move(className); }
    std::string classForInvocation() const override { return targetClass_; }

    void compile();
    std::string generateURLFromObject(const Ref<Object>& object) const;

private:
    std::string targetClass_;
};

} // namespace zd
