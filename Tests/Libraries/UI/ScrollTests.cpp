// The scrollbar's handle anchors, steps and drags, and the scroll rect's
// edges (elastic, clamped, unrestricted), inertia, wheel, normalised
// positions, linked scrollbars and viewport expansion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/ScrollRect.h"
#include "Libraries/UI/Scrollbar.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/UI/UITestSupport.h"

using NorvaEngine::RectTransform;
using NorvaEngine::Vector2;
using NorvaUI::PointerEventData;
using NorvaUI::Scrollbar;
using NorvaUI::ScrollRect;

namespace
{
// Builds scrollbars and scroll views from plain rectangles and drives them by direct calls, with
// pointer events made by hand and time passed to Advance. The fixture records the id of each
// rectangle it makes, in creation order, and both the clean-up and some tests rely on that order.
// Values reported by scrollbars gather in one list shared by all of them. Positions follow from
// centred anchors: for content 800 wide in a view 400 wide, x runs from 200 at the left end to
// -200 at the right end.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A function-local static, so the listeners need no pointer to the fixture. It outlives a test,
// and with two scrollbars their values mix in one list.
std::vector<float>& ScrollHeard()
{
    static std::vector<float> s_Heard;
    return s_Heard;
}

class ScrollTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // Drops what an earlier test in the same process may have left in the list.
        ScrollHeard().clear();
        m_System = Add<NorvaUI::EventSystem>(NewGameObject("System"));
    }
    void TearDown() override
    {
        // Goes backwards so that children, made after their parents, are destroyed first. Ids are
        // kept instead of pointers because a test may already have destroyed an object; the lookup
        // then gives null and the entry is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        UITest::TearDown();
    }
    // A rectangle centred on its parent's centre (on the origin for a root).
    RectTransform* Rect(const char* name, RectTransform* parent, Vector2 size)
    {
        ::GameObject* gameObject = CreateGameObject(name, "RectTransform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        auto* rect = static_cast<RectTransform*>(static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(gameObject))->get_transform());
        // The parent comes first, so the anchors, size and position written below are relative to
        // it and replace whatever the move did to them.
        if (parent != nullptr)
            rect->SetParent(parent);
        // Both anchors meet at one point, which makes sizeDelta the size itself.
        rect->set_anchorMin({0.5f, 0.5f});
        rect->set_anchorMax({0.5f, 0.5f});
        rect->set_pivot({0.5f, 0.5f});
        rect->set_sizeDelta(size);
        rect->set_anchoredPosition({0, 0});
        return rect;
    }
    // A track 100 x 20 on the origin with its handle.
    Scrollbar* NewScrollbar(RectTransform* parent = nullptr)
    {
        RectTransform* track = Rect("Scrollbar", parent, {100, 20});
        auto* scrollbar = Add<Scrollbar>(track->get_gameObject());
        // No size of its own: the handle's extent comes from the anchors the scrollbar gives it.
        RectTransform* handle = Rect("Handle", track, {0, 0});
        scrollbar->set_handleRect(handle);
        // Added last, so the list does not hear changes made while the scrollbar is put together.
        scrollbar->get_onValueChanged()->AddListener(
            trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<float>>([](float value) { ScrollHeard().push_back(value); }));
        return scrollbar;
    }
    // A 400 x 400 view on the origin holding a content of contentSize.
    ScrollRect* NewScrollRect(Vector2 contentSize)
    {
        RectTransform* view = Rect("Scroll", nullptr, {400, 400});
        auto* scroll = Add<ScrollRect>(view->get_gameObject());
        // Made straight after the view, so m_Made ends with the view and then the content. Tests
        // that destroy the entry second from the end depend on this.
        scroll->set_content(Rect("Content", view, contentSize));
        return scroll;
    }
    PointerEventData* Pointer(Vector2 position)
    {
        auto* eventData = PointerEventData::New(m_System);
        eventData->position = position;
        return eventData;
    }
    std::vector<InstanceID> m_Made;
    NorvaUI::EventSystem* m_System = nullptr;
};

// The lower anchor is value * (1 - size) and the upper one adds size: 0.25 * 0.8 gives 0.2 to 0.4.
// The reversed directions mirror this to 0.6 to 0.8.
TEST_F(ScrollTest, TheHandleSpansItsSizeAtItsValueAlongItsDirection)
{
    struct Case
    {
        int32_t direction;
        float value, size, anchorMin, anchorMax;
    };
    const Case cases[] = {
        {NorvaUI::kScrollbarLeftToRight, 0.5f, 0.2f, 0.4f, 0.6f},  {NorvaUI::kScrollbarRightToLeft, 0.5f, 0.2f, 0.4f, 0.6f},
        {NorvaUI::kScrollbarLeftToRight, 0.25f, 0.2f, 0.2f, 0.4f}, {NorvaUI::kScrollbarRightToLeft, 0.25f, 0.2f, 0.6f, 0.8f},
        {NorvaUI::kScrollbarBottomToTop, 0.25f, 0.2f, 0.2f, 0.4f}, {NorvaUI::kScrollbarTopToBottom, 0.25f, 0.2f, 0.6f, 0.8f},
        {NorvaUI::kScrollbarLeftToRight, 1.0f, 1.0f, 0.0f, 1.0f},
    };
    Scrollbar* scrollbar = NewScrollbar();
    for (const Case& c : cases)
    {
        scrollbar->set_direction(c.direction);
        scrollbar->set_size(c.size);
        scrollbar->set_value(c.value);
        // Relies on the two horizontal directions having smaller values than
        // kScrollbarBottomToTop.
        const int axis = c.direction < NorvaUI::kScrollbarBottomToTop ? 0 : 1;
        RectTransform* handle = scrollbar->get_handleRect();
        EXPECT_NEAR(axis == 0 ? handle->get_anchorMin().x : handle->get_anchorMin().y, c.anchorMin, 1e-6f) << c.direction << " " << c.value;
        EXPECT_NEAR(axis == 0 ? handle->get_anchorMax().x : handle->get_anchorMax().y, c.anchorMax, 1e-6f) << c.direction << " " << c.value;
        // The other axis spans the track.
        EXPECT_EQ(axis == 0 ? handle->get_anchorMin().y : handle->get_anchorMin().x, 0.0f);
        EXPECT_EQ(axis == 0 ? handle->get_anchorMax().y : handle->get_anchorMax().x, 1.0f);
    }
}

TEST_F(ScrollTest, StepsSnapTheValueAndEveryChangeOfTheRawValueIsHeard)
{
    Scrollbar* scrollbar = NewScrollbar();
    // With fewer than two steps the step is 0.1; otherwise it is 1 / (steps - 1), so 5 steps give
    // 0.25.
    EXPECT_FLOAT_EQ(scrollbar->get_stepSize(), 0.1f);
    scrollbar->set_numberOfSteps(1);
    EXPECT_FLOAT_EQ(scrollbar->get_stepSize(), 0.1f);
    scrollbar->set_numberOfSteps(5);
    EXPECT_FLOAT_EQ(scrollbar->get_stepSize(), 0.25f);
    scrollbar->set_value(0.3f);
    EXPECT_FLOAT_EQ(scrollbar->get_value(), 0.25f);
    // The old raw value 0.3 differs from the new stepped 0.25.
    scrollbar->set_value(0.33f);
    // 0.3 and 0.33 are 1.2 and 1.32 quarter steps and both round to 0.25. Both writes are
    // reported, so a listener can hear the same value twice in a row.
    EXPECT_EQ(ScrollHeard(), (std::vector<float>{0.25f, 0.25f}));
    // Out of range and not a number.
    scrollbar->set_numberOfSteps(0);
    ScrollHeard().clear();
    // With stepping off, 1.5 is clamped to 1 and a value that is not a number becomes 0.
    scrollbar->set_value(1.5f);
    scrollbar->set_value(kNaN);
    EXPECT_EQ(ScrollHeard(), (std::vector<float>{1.0f, 0.0f}));
    scrollbar->set_size(kNaN);
    EXPECT_EQ(scrollbar->get_size(), 0.0f);
    scrollbar->set_size(3.0f);
    EXPECT_EQ(scrollbar->get_size(), 1.0f);
}

TEST_F(ScrollTest, DraggingPutsTheHandleUnderThePointer)
{
    // Track x -50..50, handle 20 wide: the handle's centre can travel over
    // 80 units, from -40 to 40.
    Scrollbar* scrollbar = NewScrollbar();
    struct Case
    {
        int32_t direction;
        float x, value;
    };
    // Worked for x 20: 60 of the 80 units lie to its left, so the value is 0.75, or 0.25 in the
    // reversed direction. At 90 the pointer is past the end and the value stops at 1.
    for (const Case& c : {Case{NorvaUI::kScrollbarLeftToRight, 0, 0.5f}, Case{NorvaUI::kScrollbarLeftToRight, 20, 0.75f},
                          Case{NorvaUI::kScrollbarRightToLeft, 20, 0.25f}, Case{NorvaUI::kScrollbarLeftToRight, 90, 1.0f}})
    {
        scrollbar->set_direction(c.direction);
        // Value 0 parks the handle at the end where the direction starts, so the press at 45 or
        // -45 below falls at the opposite end.
        scrollbar->set_value(0.0f);
        // Begun outside the handle: no grab offset.
        PointerEventData* drag = Pointer({c.direction == NorvaUI::kScrollbarLeftToRight ? 45.0f : -45.0f, 0});
        scrollbar->OnBeginDrag(drag);
        drag->position = {c.x, 0};
        scrollbar->OnDrag(drag);
        EXPECT_NEAR(scrollbar->get_value(), c.value, 1e-5f) << c.direction << " at " << c.x;
    }
    // A handle as long as the track cannot move; a right-button drag does
    // nothing.
    scrollbar->set_direction(NorvaUI::kScrollbarLeftToRight);
    scrollbar->set_value(0.5f);
    PointerEventData* drag = Pointer({40, 0});
    // A left-button drag to 40 would give 1, so an unchanged 0.5 shows that the button was looked
    // at.
    drag->button = NorvaUI::kPointerRight;
    scrollbar->OnDrag(drag);
    EXPECT_FLOAT_EQ(scrollbar->get_value(), 0.5f);
    // Handle and track are both 100 long, so there are 0 units of travel to turn into a value and
    // the old one stays.
    scrollbar->set_size(1.0f);
    drag->button = NorvaUI::kPointerLeft;
    scrollbar->OnDrag(drag);
    EXPECT_FLOAT_EQ(scrollbar->get_value(), 0.5f);
}

TEST_F(ScrollTest, AVerticalScrollbarTakesUpAndDownMovesAndPassesTheOthersOn)
{
    Scrollbar* scrollbar = NewScrollbar();
    scrollbar->set_direction(NorvaUI::kScrollbarBottomToTop);
    scrollbar->set_value(0.5f);
    auto* move = NorvaUI::AxisEventData::New(m_System);
    move->moveDir = NorvaUI::kMoveUp;
    scrollbar->OnMove(move);
    // One move is one step of 0.1, as no number of steps is set.
    EXPECT_FLOAT_EQ(scrollbar->get_value(), 0.6f);
    move->moveDir = NorvaUI::kMoveLeft;
    scrollbar->OnMove(move);
    EXPECT_FLOAT_EQ(scrollbar->get_value(), 0.6f);
    // False turns only the direction and leaves the rectangle alone. Up now leads towards the
    // start, so the value drops from 0.6 to 0.5.
    scrollbar->SetDirection(NorvaUI::kScrollbarTopToBottom, false);
    move->moveDir = NorvaUI::kMoveUp;
    scrollbar->OnMove(move);
    EXPECT_FLOAT_EQ(scrollbar->get_value(), 0.5f);
    // Turned across with its layout, the track swaps its width and height.
    auto* track = static_cast<RectTransform*>(scrollbar->get_transform());
    scrollbar->SetDirection(NorvaUI::kScrollbarLeftToRight, true);
    EXPECT_EQ(track->get_sizeDelta(), (Vector2{20, 100}));
}

TEST_F(ScrollTest, ADragPastTheEdgeFollowsTheMovementType)
{
    // Content 800 wide in a 400 view, its left edge on the view's: a drag
    // 100 to the right pulls it 100 past the edge.
    struct Case
    {
        int32_t movementType;
        float x;
    };
    // Unrestricted content follows the full 100 to 300 and clamped content stays at 200. Elastic
    // content gives way by less than half of the pull.
    for (const Case& c : {Case{NorvaUI::kMovementElastic, 200.0f + 48.3516f}, Case{NorvaUI::kMovementClamped, 200.0f},
                          Case{NorvaUI::kMovementUnrestricted, 300.0f}})
    {
        ScrollRect* scroll = NewScrollRect({800, 400});
        scroll->set_movementType(c.movementType);
        // The content's left edge is at 200 - 400 = -200, the same as the view's, hence the
        // normalised position 0.
        scroll->get_content()->set_anchoredPosition({200, 0});
        EXPECT_FLOAT_EQ(scroll->get_horizontalNormalizedPosition(), 0.0f);
        PointerEventData* drag = Pointer({0, 0});
        scroll->OnInitializePotentialDrag(drag);
        scroll->OnBeginDrag(drag);
        drag->position = {100, 0};
        scroll->OnDrag(drag);
        EXPECT_NEAR(scroll->get_content()->get_anchoredPosition().x, c.x, 1e-3f) << c.movementType;
        scroll->OnEndDrag(drag);
        // Destroys the view, second from the end of m_Made, before the next case builds its own.
        // TearDown later skips ids that no longer lead to an object.
        DestroyObjectChecked(FindObjectByInstanceID(m_Made[m_Made.size() - 2]));
    }
}

TEST_F(ScrollTest, ReleasedContentSpringsBackOrGlidesToAStop)
{
    ScrollRect* elastic = NewScrollRect({800, 400});
    // 50 units past the edge position of 200; the loop then gives it two seconds in frames of
    // 1/60.
    elastic->get_content()->set_anchoredPosition({250, 0});
    for (int frame = 0; frame < 120; ++frame)
        elastic->Advance(1.0f / 60.0f);
    EXPECT_NEAR(elastic->get_content()->get_anchoredPosition().x, 200.0f, 1.0f);
    EXPECT_EQ(elastic->get_velocity(), Vector2::zero());

    // A fling keeps 0.135 of its speed per second and stops below 1 unit/s.
    ScrollRect* free = NewScrollRect({800, 400});
    free->set_movementType(NorvaUI::kMovementUnrestricted);
    free->set_velocity({1000, 0});
    // The speed is cut before the content moves: 1000 becomes 135, and the one second of travel is
    // 135 and not 1000.
    free->Advance(1.0f);
    EXPECT_NEAR(free->get_velocity().x, 135.0f, 1e-2f);
    EXPECT_NEAR(free->get_content()->get_anchoredPosition().x, 135.0f, 1e-2f);
    // The speed goes 135, 18.2, 2.46, 0.33; the last is below 1 and becomes exactly 0.
    for (int second = 0; second < 3; ++second)
        free->Advance(1.0f);
    EXPECT_EQ(free->get_velocity().x, 0.0f);
    // Speeds and times that are not numbers move nothing.
    const Vector2 at = free->get_content()->get_anchoredPosition();
    free->set_velocity({kNaN, 5000});
    EXPECT_EQ(free->get_velocity().x, 0.0f);
    // A rate that is not a number is refused and the former 0.135 stays, unlike a speed, whose bad
    // component becomes 0.
    free->set_decelerationRate(kNaN);
    EXPECT_FLOAT_EQ(free->get_decelerationRate(), 0.135f);
    free->set_velocity({0, 0});
    free->Advance(kNaN);
    EXPECT_EQ(free->get_content()->get_anchoredPosition(), at);
}

TEST_F(ScrollTest, ClampedSmallContentRestsWhereItsPivotSays)
{
    for (float pivot : {0.0f, 0.5f, 1.0f})
    {
        ScrollRect* scroll = NewScrollRect({200, 400});
        scroll->set_movementType(NorvaUI::kMovementClamped);
        scroll->get_content()->set_pivot({pivot, 0.5f});
        // A wheel event without any movement is enough to make the view apply its clamping.
        scroll->OnScroll(Pointer({0, 0}));
        // Pivot 0 on the view's left edge (-200), 1 on its right (200).
        EXPECT_FLOAT_EQ(scroll->get_content()->get_anchoredPosition().x, -200.0f + 400.0f * pivot) << pivot;
        DestroyObjectChecked(FindObjectByInstanceID(m_Made[m_Made.size() - 2]));
    }
}

TEST_F(ScrollTest, TheWheelMovesASingleAxisViewAlongItsAxis)
{
    ScrollRect* scroll = NewScrollRect({800, 800});
    scroll->set_movementType(NorvaUI::kMovementUnrestricted);
    scroll->set_vertical(false);
    scroll->set_scrollSensitivity(2.0f);
    PointerEventData* wheel = Pointer({0, 0});
    // With vertical movement off, the wheel's y drives x: 10 * 2 = 20 units, to the left.
    wheel->scrollDelta = {0, 10};
    scroll->OnScroll(wheel);
    EXPECT_EQ(scroll->get_content()->get_anchoredPosition(), (Vector2{-20, 0}));
    wheel->scrollDelta = {kNaN, 0};
    scroll->OnScroll(wheel);
    EXPECT_EQ(scroll->get_content()->get_anchoredPosition(), (Vector2{-20, 0}));
}

TEST_F(ScrollTest, NormalisedPositionsMoveTheContentAndIgnoreTinyMoves)
{
    ScrollRect* scroll = NewScrollRect({800, 400});
    scroll->set_horizontalNormalizedPosition(1.0f);
    EXPECT_FLOAT_EQ(scroll->get_content()->get_anchoredPosition().x, -200.0f);
    scroll->set_velocity({50, 0});
    // Asks for a move of 0.005 units, as the content has 400 units of travel. That is too small to
    // act on, so the speed of 50 survives, while the real move below resets it to 0.
    scroll->set_horizontalNormalizedPosition(1.0f + 0.005f / 400.0f);
    EXPECT_EQ(scroll->get_velocity().x, 50.0f);
    // x is 200 - 400 * position, so 0.25 gives 100.
    scroll->set_horizontalNormalizedPosition(0.25f);
    EXPECT_FLOAT_EQ(scroll->get_content()->get_anchoredPosition().x, 100.0f);
    EXPECT_EQ(scroll->get_velocity().x, 0.0f);
    // Not a number counts as 0 and infinity ends up at 1, the two ends of the travel.
    scroll->set_horizontalNormalizedPosition(kNaN);
    EXPECT_FLOAT_EQ(scroll->get_content()->get_anchoredPosition().x, 200.0f);
    scroll->set_horizontalNormalizedPosition(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(scroll->get_content()->get_anchoredPosition().x, -200.0f);
}

TEST_F(ScrollTest, ALinkedScrollbarShowsTheViewAndMovesTheContent)
{
    ScrollRect* scroll = NewScrollRect({800, 400});
    Scrollbar* first = NewScrollbar();
    scroll->set_horizontalScrollbar(first);
    // Advance passes the view's state to the scrollbar: size 400 / 800 and, with the content
    // centred, value 0.5.
    scroll->Advance(0.02f);
    EXPECT_FLOAT_EQ(first->get_size(), 0.5f);
    EXPECT_FLOAT_EQ(first->get_value(), 0.5f);
    // The link works the other way at once; no Advance is needed before the content moves.
    first->set_value(1.0f);
    EXPECT_FLOAT_EQ(scroll->get_content()->get_anchoredPosition().x, -200.0f);
    // Three steps snap the content to 0, 0.5 and 1.
    first->set_numberOfSteps(3);
    // 0.3 is 0.6 of a half step and rounds to 0.5, which centres the content at 0.
    first->set_value(0.3f);
    EXPECT_FLOAT_EQ(scroll->get_content()->get_anchoredPosition().x, 0.0f);
    // A replaced scrollbar no longer moves the content.
    Scrollbar* second = NewScrollbar();
    scroll->set_horizontalScrollbar(second);
    // If the old link were still there, this would send the content to 200.
    first->set_value(0.0f);
    EXPECT_FLOAT_EQ(scroll->get_content()->get_anchoredPosition().x, 0.0f);
    // Goes to 0 first so that the write of 1 is certain to be a change, which is what moves the
    // content.
    second->set_value(0.0f);
    second->set_value(1.0f);
    EXPECT_FLOAT_EQ(scroll->get_content()->get_anchoredPosition().x, -200.0f);
    // Stretched past the edge, the handle shrinks by the stretch.
    scroll->get_content()->set_anchoredPosition({-300, 0});
    // No time passes, so the content does not spring back, but the scrollbar is still refreshed.
    // At -300 it is 100 past the edge: (400 - 100) / 800 = 0.375.
    scroll->Advance(0.0f);
    EXPECT_FLOAT_EQ(second->get_size(), 0.375f);
}

TEST_F(ScrollTest, AnAutoHidingScrollbarShowsOnlyWhileTheContentOverflows)
{
    // The canvas update's bounds, then the next frame's motion.
    auto Frame = [](ScrollRect* scroll) {
        scroll->Rebuild(NorvaUI::kPostLayout);
        scroll->Advance(0.02f);
    };
    // Taller than the view by only 0.005, too little to count as overflow.
    ScrollRect* scroll = NewScrollRect({400, 400.005f});
    Scrollbar* bar = NewScrollbar();
    scroll->set_verticalScrollbar(bar);
    scroll->set_verticalScrollbarVisibility(NorvaUI::kScrollbarAutoHide);
    Frame(scroll);
    // While not playing (an editing preview) every scrollbar is needed.
    const bool playing = NorvaEngine::Application::get_isPlaying();
    EXPECT_EQ(bar->get_gameObject()->get_activeSelf(), !playing);
    // Now the content is twice the view's height, so the scrollbar is needed whether playing or
    // not.
    scroll->get_content()->set_sizeDelta({400, 800});
    Frame(scroll);
    EXPECT_TRUE(bar->get_gameObject()->get_activeSelf());
    // Always shown while its axis moves, hidden when it does not.
    scroll->set_verticalScrollbarVisibility(NorvaUI::kScrollbarPermanent);
    scroll->set_vertical(false);
    Frame(scroll);
    EXPECT_FALSE(bar->get_gameObject()->get_activeSelf());
}

TEST_F(ScrollTest, AnExpandingVerticalScrollbarTakesItsWidthAndSpacingFromTheViewport)
{
    RectTransform* root = Rect("Scroll", nullptr, {400, 400});
    auto* scroll = Add<ScrollRect>(root->get_gameObject());
    RectTransform* viewport = Rect("Viewport", root, {400, 400});
    scroll->set_viewport(viewport);
    scroll->set_content(Rect("Content", viewport, {400, 800}));
    // A child of the scroll view's root, beside the viewport whose width it takes.
    Scrollbar* bar = NewScrollbar(root);
    static_cast<RectTransform*>(bar->get_transform())->set_sizeDelta({20, 400});
    scroll->set_verticalScrollbar(bar);
    scroll->set_verticalScrollbarVisibility(NorvaUI::kScrollbarAutoHideAndExpandViewport);
    scroll->set_verticalScrollbarSpacing(-3.0f);
    // This phase decides whether the viewport expands; SetLayoutHorizontal then acts on it, so the
    // order matters.
    scroll->Rebuild(NorvaUI::kPreLayout);
    scroll->SetLayoutHorizontal();
    // The viewport is stretched over its parent, so sizeDelta is a difference: -(20 - 3) = -17,
    // which leaves it 383 wide.
    EXPECT_EQ(viewport->get_sizeDelta(), (Vector2{-17, 0}));
    EXPECT_EQ(viewport->get_anchorMax(), (Vector2{1, 1}));
    // A viewport that is not a child turns expansion off.
    viewport->SetParent(nullptr);
    // Puts back a plain size, so an unchanged 400 x 400 after the layout shows that the viewport
    // was left alone.
    viewport->set_sizeDelta({400, 400});
    scroll->Rebuild(NorvaUI::kPreLayout);
    scroll->SetLayoutHorizontal();
    EXPECT_EQ(viewport->get_sizeDelta(), (Vector2{400, 400}));
}
} // namespace
