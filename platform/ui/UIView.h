// UIView: a rectangle on screen that draws itself, lays out its subviews and
// receives touches.
//
// Geometry is the platform's: a view has a centre and bounds in its
// superview, and an affine transform about its centre; frame() is derived
// from the three. Subviews are owned; the superview link does not own and is
// cleared by the superview when it lets a subview go (so it never dangles,
// and views may add subviews in their constructors). Changing
// the size lays out the subviews again through their autoresizing masks and
// layoutSubviews(). Drawing happens in drawRect() on the current graphics
// context, when the front end renders the window. Property changes inside an
// animation block (beginAnimations/commitAnimations or animateWithDuration)
// take their new value at once and are shown moving over the block's
// duration; completions always run. Every view has a layer (layer()) that
// mirrors its geometry and appearance and sits in the layer tree where the
// view sits in the view tree; the screen is drawn through the layer tree.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/UIAccessibility.h"
#include "platform/ui/UIResponder.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class CALayer;
class UIColor;
class UIGestureRecognizer;
class UIViewController;
class UIWindow;

class UIView : public UIResponder {
public:
    UIView();
    explicit UIView(CGRect frame);
    ~UIView() override;

    // Geometry.
    CGRect frame() const;
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return bounds_; }
    virtual void setBounds(CGRect bounds);
    CGPoint center() const { return center_; }
    void setCenter(CGPoint center);
    CGAffineTransform transform() const { return transform_; }
    void setTransform(CGAffineTransform transform);

    // The layer the view draws through; it lives as long as the view.
    const Ref<CALayer>& layer() const { return layer_; }

    // Hierarchy.
    Ref<UIView> superview() const;
    const std::vector<Ref<UIView>>& subviews() const { return subviews_; }
    Ref<UIWindow> window() const;
    void addSubview(const Ref<UIView>& view);
    void insertSubviewAtIndex(const Ref<UIView>& view, size_t index);
    void insertSubviewAboveSubview(const Ref<UIView>& view, const Ref<UIView>& sibling);
    void insertSubviewBelowSubview(const Ref<UIView>& view, const Ref<UIView>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const Ref<UIView>& view);
    void sendSubviewToBack(const Ref<UIView>& view);
    void exchangeSubviewAtIndexWithSubviewAtIndex(size_t index1, size_t index2);
    bool isDescendantOfView(const UIView* view) const;
    // This view or the first descendant, depth first, with the tag.
    Ref<UIView> viewWithTag(long tag);

    // Hooks around hierarchy changes; empty here.
    virtual void didAddSubview(const Ref<UIView>& subview);
    virtual void willRemoveSubview(const Ref<UIView>& subview);
    virtual void willMoveToSuperview(UIView* newSuperview);
    virtual void didMoveToSuperview();
    virtual void willMoveToWindow(UIWindow* newWindow);
    virtual void didMoveToWindow();

    // Appearance.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    const Ref<UIColor>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(const Ref<UIColor>& color);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode);

    // Events.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

    // Gesture recognizers watching this view's touches (and its subviews').
    void addGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer);
    const std::vector<Ref<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // The deepest visible, interactive descendant containing point (in this
    // view's coordinates), or this view, or null.
    virtual Ref<UIView> hitTest(CGPoint point, UIEvent* event);
    virtual bool pointInside(CGPoint point, UIEvent* event);

    // Conversion; a null view means the window's coordinates.
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(CGRect rect, const UIView* view) const;
    CGRect convertRectFromView(CGRect rect, const UIView* view) const;

    // Layout.
    UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(UIViewAutoresizing mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();
    bool needsLayout() const { return needsLayout_; }

    // Display.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(CGRect rect);
    bool needsDisplay() const { return needsDisplay_; }
    // Draws the content in the current graphics context, in bounds
    // coordinates; the background colour is already filled.
    virtual void drawRect(CGRect rect);
    // Set by the renderer once the view has been drawn.
    void clearNeedsDisplay() { needsDisplay_ = false; }
    // Views that draw nothing of their own leave this false and are skipped
    // by the renderer's content pass.
    virtual bool drawsContent() const { return false; }
    // Drawn after the subviews, for the framework's own marks over the
    // content (scroll indicators); only called when drawsOverlay().
    virtual void drawOverlay(CGRect) {}
    virtual bool drawsOverlay() const { return false; }
    // Whether the subview is drawn kept to its bounds, as though it clipped
    // to them, when this view's drawing draws it: a table keeps a row whose
    // ink reaches out of it to the row, and draws what reaches out itself,
    // over every row. Asked as each frame is drawn; the subview's own state
    // is left as it is, and its layer drawn alone (renderInContext) is not
    // kept.
    virtual bool keepsSubviewToItsBounds(const UIView&) const { return false; }

    // The next responder is the view's controller when it has one, else
    // the superview.
    Ref<UIResponder> nextResponder() const override;
    Ref<UIWindow> responderWindow() const override { return window(); }
    // Makes the first responder among this view and its descendants resign;
    // with force, even one that refuses.
    bool endEditing(bool force);

    // Accessibility: what the test driver and screen readers learn of the
    // view. Each getter may be overridden to answer from the view's state.
    virtual std::string accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    virtual std::string accessibilityHint() const { return accessibilityHint_; }
    void setAccessibilityHint(std::string hint) { accessibilityHint_ = std::move(hint); }
    virtual std::string accessibilityValue() const { return accessibilityValue_; }
    void setAccessibilityValue(std::string value) { accessibilityValue_ = std::move(value); }
    virtual UIAccessibilityTraits accessibilityTraits() const { return accessibilityTraits_; }
    void setAccessibilityTraits(UIAccessibilityTraits traits) { accessibilityTraits_ = traits; }
    // In screen coordinates; the view's own rectangle unless set.
    virtual CGRect accessibilityFrame() const;
    void setAccessibilityFrame(CGRect frame) { accessibilityFrame_ = frame; }
    virtual bool isAccessibilityElement() const { return accessibilityElement_; }
    void setIsAccessibilityElement(bool element) { accessibilityElement_ = element; }
    // A container of elements it draws itself: how many, the one at an
    // index (null past the end) and the index of one (-1 when not its own).
    // A plain view holds none.
    virtual long accessibilityElementCount() const { return 0; }
    virtual Ref<UIAccessibilityElement> accessibilityElementAtIndex(long) const { return nullptr; }
    virtual long indexOfAccessibilityElement(const UIAccessibilityElement&) const { return -1; }
    // The text the view shows (a label's text, a button's title), for
    // lookups by label; empty here.
    virtual std::string visibleText() const { return {}; }

    // Set by UIViewController when this becomes its view.
    // The controller clears it before it lets the view go.
    Ref<UIViewController> owningViewController() const;
    UIViewController* owningViewControllerPointer() const { return viewController_; }
    void setOwningViewController(UIViewController* controller) { viewController_ = controller; }
    UIView* superviewPointer() const { return superview_; }
    // The window this view is in, without taking a reference.
    UIWindow* windowPointer() const;

    // The affine map from this view's coordinates to its superview's.
    CGAffineTransform transformToSuperview() const;
    // The map from this view's coordinates to its window's (through the
    // chain of superviews; identity for the window itself).
    CGAffineTransform transformToWindow() const;

    // Animation blocks. Property changes made between beginAnimations and
    // commitAnimations are animated together; blocks nest, the outermost
    // commit starts them. The stop handler receives the animation id, whether
    // it ran to its end, and the context given to beginAnimations.
    using AnimationStopHandler = std::function<void(const std::string& animationID, bool finished, void* context)>;
    using AnimationStartHandler = std::function<void(const std::string& animationID, void* context)>;
    static void beginAnimations(const std::string& animationID = {}, void* context = nullptr);
    static void commitAnimations();
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationBeginsFromCurrentState(bool fromCurrent);
    static void setAnimationTransition(UIViewAnimationTransition transition, const Ref<UIView>& view, bool cache);
    static void setAnimationWillStartSelector(AnimationStartHandler handler);
    static void setAnimationDidStopSelector(AnimationStopHandler handler);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void animateWithDuration(double seconds, const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});

protected:
    // Adjusts the subviews after this view's size changed from oldSize.
    virtual void resizeSubviewsWithOldSize(CGSize oldSize);
    void resizeWithOldSuperviewSize(CGSize oldSize);

private:
    void insertSubviewAt(const Ref<UIView>& view, size_t index);
    void notifyWindowChange(UIWindow* newWindow, bool after);
    void markAncestorsForLayout();
    void setBoundsSize(CGSize size);
    static void layoutSubtree(UIView& view);
    void syncLayerGeometry();
    // Puts a subview's layer among this view's sublayers just below the
    // layer of the subview after it.
    void placeSublayerOf(const UIView& subview);

    CGPoint center_;
    CGRect bounds_;
    CGAffineTransform transform_;
    UIView* superview_ = nullptr;
    std::vector<Ref<UIView>> subviews_;
    Ref<CALayer> layer_;
    std::vector<Ref<UIGestureRecognizer>> gestureRecognizers_;
    UIViewController* viewController_ = nullptr;
    Ref<UIColor> backgroundColor_;
    CGFloat alpha_ = 1;
    long tag_ = 0;
    UIViewAutoresizing autoresizingMask_ = UIViewAutoresizingNone;
    UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
    std::string accessibilityLabel_;
    std::string accessibilityHint_;
    std::string accessibilityValue_;
    UIAccessibilityTraits accessibilityTraits_ = UIAccessibilityTraitNone;
    std::optional<CGRect> accessibilityFrame_;
    bool hidden_ = false;
    bool opaque_ = true;
    bool clipsToBounds_ = false;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    bool autoresizesSubviews_ = true;
    bool accessibilityElement_ = false;
    bool needsLayout_ = true;
    bool subtreeNeedsLayout_ = true;
    bool needsDisplay_ = true;
};

} // namespace zd
