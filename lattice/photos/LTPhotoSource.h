// LTPhotoSource and LTPhoto: how the photo browser, the thumbnail grid and
// an application's photo collections talk to each other.
//
// A source is a model (it loads, and tells its observers) that declares how
// many photos it has and hands out those it has loaded by index. A photo
// knows its source, its place in it, its caption, its size once its large
// image has shown it, and an address per version (large, medium, small,
// thumbnail). A source or photo that has a navigator path for the grid or
// the browser answers it from URLValueWithName; the others are shown by
// making the screens directly.
#pragma once

#include "lattice/network/LTModel.h"
#include "platform/graphics/Geometry.h"

#include <limits>
#include <optional>
#include <string>

namespace zd {

class LTPhotoSource;

enum LTPhotoVersion : int {
    LTPhotoVersionNone = 0,
    LTPhotoVersionLarge = 1,
    LTPhotoVersionMedium = 2,
    LTPhotoVersionSmall = 3,
    LTPhotoVersionThumbnail = 4,
};

// The index of a photo that no source has placed yet.
inline constexpr int LTPhotoIndexNone = std::numeric_limits<int>::max();

class LTPhoto : public Object {
public:
    // Not held: the source holds its photos.
    virtual Ref<LTPhotoSource> photoSource() const = 0;
    virtual void setPhotoSource(const Ref<LTPhotoSource>& source) = 0;
    // 0 x 0 until known.
    virtual CGSize size() const = 0;
    virtual void setSize(CGSize size) = 0;
    virtual int index() const = 0;
    virtual void setIndex(int index) = 0;
    virtual std::optional<std::string> caption() const = 0;
    // Empty when the photo has no such version.
    virtual std::string URLForVersion(int version) const = 0;
    virtual std::optional<std::string> URLValueWithName(const std::string&) const { return std::nullopt; }
};

class LTPhotoSource : public LTModel {
public:
    virtual std::string title() const = 0;
    virtual void setTitle(std::string title) = 0;
    // Declared photos, loaded or not; -1 while the count is unknown.
    virtual int numberOfPhotos() const = 0;
    // The highest loaded index; -1 when none is.
    virtual int maxPhotoIndex() const = 0;
    // Null out of range or not loaded.
    virtual Ref<LTPhoto> photoAtIndex(int index) const = 0;
    // "LTThumbsViewController" or "LTPhotoViewController": the navigator
    // path of that screen for this source, when it has one.
    virtual std::optional<std::string> URLValueWithName(const std::string&) const { return std::nullopt; }
};

} // namespace zd
