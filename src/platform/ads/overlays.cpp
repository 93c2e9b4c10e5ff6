// The adverts on screen: one kept canvas over everything ("AdsOverlay") with the banner and any
// full-screen advert as UI elements, updated each frame by its AdOverlay component (main thread only).
//
// A full-screen advert takes the pointer (a screen-wide image catches every press) and the keys (the
// scene's selection is cleared while it shows — taken back should the page under it select anything —
// then set to its close control once that appears, and put back when it closes).

#include <cmath>
#include <cstdio>

#include "platform/ads/network.h"
#include "platform/ui/ui.h"

namespace pr::ads {

namespace {

// Network's show methods build UI objects under one lazily made canvas and record them in its
// AdOverlay, whose per-frame update then does the rest: placing the banner, counting down,
// granting the reward and revealing the close control. A full-screen advert is one FullScreen
// entry, added when shown and taken out by AdOverlay::close, which the close button, closeView and
// closeFullScreen all reach. The advert states are shared with the code that asked for them, and
// their phase and progress are written here. Callbacks to the game are handed to Network::post
// instead of being called in the middle of an update or a close.
constexpr int kOverlayOrder = 30000;  // over every game canvas

Text& addText(GameObject& o, const std::string& value, float size, TextAnchor anchor, Vec4 color) {
    auto& t = o.addComponent<Text>();
    t.text = value;
    t.fontSize = size;
    t.alignment = anchor;
    t.color = color;
    // Labels let presses through to what lies under them. The X sits on the same object as the
    // close image and button, so it needs no press area of its own.
    t.raycastTarget = false;
    return t;
}

GameObject& child(Runtime& rt, GameObject& parent, const std::string& name) {
    return rt.createObject(name, &parent.transform());
}

/// A child stretched over the part of its parent between two anchor corners (fractions).
GameObject& area(Runtime& rt, GameObject& parent, const std::string& name, Vec2 from, Vec2 to) {
    GameObject& o = child(rt, parent, name);
    auto& r = o.addComponent<RectTransform>();
    r.anchorMin = from;
    r.anchorMax = to;
    r.sizeDelta = Vec2(0.0f);
    r.anchoredPosition = Vec2(0.0f);
    return o;
}

Image& fill(GameObject& o, Vec4 color, const std::string& sprite = "") {
    auto& img = o.addComponent<Image>();
    img.color = color;
    img.sprite = sprite;
    img.raycastTarget = false;
    return img;
}

/// The promotion's colour, lighter or darker.
Vec4 shade(const Vec4& c, float k) { return Vec4(glm::clamp(Vec3(c) * k, Vec3(0.0f), Vec3(1.0f)), 1.0f); }

/// The advert's call to action: a pill in the advert's own colours. It is part of the advert's picture
/// (not a control), so the keys never land on it.
void actionPill(Runtime& rt, GameObject& parent, const Promotion& promo, Vec2 from, Vec2 to, float fontSize) {
    GameObject& pill = area(rt, parent, "Ad_Action", from, to);
    fill(pill, shade(promo.color, 1.7f));
    GameObject& label = area(rt, pill, "Ad_ActionText", Vec2(0.0f), Vec2(1.0f));
    addText(label, promo.action, fontSize, TextAnchor::MiddleCenter, Vec4(0.06f, 0.06f, 0.08f, 1.0f));
}

/// The promotion's picture, framed; a plain tile in its colour when it has none.
void promoPicture(Runtime& rt, GameObject& parent, const Promotion& promo, Vec2 from, Vec2 to) {
    GameObject& frame = area(rt, parent, "Ad_PictureFrame", from, to);
    fill(frame, shade(promo.color, 0.45f));
    GameObject& pic = area(rt, frame, "Ad_Picture", Vec2(0.03f, 0.05f), Vec2(0.97f, 0.95f));
    const bool known = !promo.picture.empty() && spritesOf(rt).has(promo.picture);
    fill(pic, known ? Vec4(1.0f) : shade(promo.color, 1.25f), known ? promo.picture : "");
}

/// A full-screen advert on screen.
struct FullScreen {
    // One of the two states is set, by the show method, after the view is built. onFrame and close
    // tell the kinds apart by which pointer is not null.
    std::shared_ptr<InterstitialAd::State> interstitial;
    std::shared_ptr<RewardedAd::State> rewarded;
    Ref<GameObject> view;
    Ref<GameObject> closeButton;
    Ref<Text> counter;
    Ref<Image> progress;
    Ref<RectTransform> clipCar;
    Ref<EventSystem> eventSystem;
    // What was selected before the advert took over; empty if nothing was.
    Ref<GameObject> previousSelection;
    // Seconds on screen, added up from frame times; the interstitial's close delay is measured
    // against it.
    double shownFor = 0.0;
    // Set once the close control has been given the selection, so onFrame does not force it back
    // there on later frames.
    bool closeSelected = false;
};

}  // namespace

/// Keeps the adverts on screen up to date (see the file comment).
class AdOverlay : public Component {
  public:
    std::weak_ptr<Network> net;
    std::weak_ptr<BannerView::State> banner;
    Ref<GameObject> bannerView;
    Ref<Text> bannerTitle, bannerText, bannerBadge;
    Ref<GameObject> bannerPicture, bannerAction;
    std::string bannerShows;  // the promotion the banner's picture and action were built for
    std::vector<FullScreen> fullScreen;

    void onFrame() override;
    void close(size_t index);
    void closeAll();
};

void AdOverlay::onFrame() {
    auto n = net.lock();
    if (!n) return;
    // The banner: visible while shown and loaded, as high as the screen asks.
    auto b = banner.lock();
    if (GameObject* v = bannerView.get()) {
        const bool visible = b && b->shown.load() && b->phase.load() == AdPhase::Loaded;
        if (v->activeSelf() != visible) v->setActive(visible);
        if (visible) {
            auto* canvas = gameObject().getComponent<Canvas>();
            const float ppu = canvas ? canvas->pixelsPerUnit() : 1.0f;
            const int px = BannerView::heightFor(uiScreenOf(runtime()).height(), b->size);
            if (auto* rect = v->getComponent<RectTransform>()) {
                const bool top = b->position == AdPosition::Top;
                rect->anchorMin = Vec2(0.0f, top ? 1.0f : 0.0f);
                rect->anchorMax = Vec2(1.0f, top ? 1.0f : 0.0f);
                rect->pivot = Vec2(0.5f, top ? 1.0f : 0.0f);
                rect->anchoredPosition = Vec2(0.0f);
                rect->sizeDelta = Vec2(0.0f, float(px) / ppu);
            }
            const Promotion& promo = b->promotion;
            if (auto* img = v->getComponent<Image>()) img->color = promo.color;
            const float units = float(px) / ppu;
            if (Text* t = bannerTitle.get()) {
                t->text = promo.title;
                t->fontSize = units * 0.36f;
            }
            if (Text* t = bannerText.get()) {
                t->text = promo.text;
                t->fontSize = units * 0.26f;
            }
            if (Text* t = bannerBadge.get()) t->fontSize = units * 0.22f;
            // The picture and the action follow the promotion (rebuilt only when it changes).
            const std::string shows = promo.title + "|" + promo.picture + "|" + promo.action;
            if (shows != bannerShows) {
                bannerShows = shows;
                if (GameObject* pic = bannerPicture.get()) {
                    for (Transform* c : pic->transform().children()) runtime().destroy(c->gameObject());
                    promoPicture(runtime(), *pic, promo, Vec2(0.0f), Vec2(1.0f));
                }
                if (GameObject* a = bannerAction.get()) {
                    for (Transform* c : a->transform().children()) runtime().destroy(c->gameObject());
                    actionPill(runtime(), *a, promo, Vec2(0.0f), Vec2(1.0f), units * 0.28f);
                }
            }
            if (GameObject* a = bannerAction.get())
                for (Transform* c : a->transform().children())
                    for (Transform* l : c->children())
                        if (auto* t = l->gameObject().getComponent<Text>()) t->fontSize = units * 0.28f;
        }
    }

    const double dt = runtime().time().deltaTime();
    const NetworkSettings& settings = n->settings();
    for (size_t i = 0; i < fullScreen.size(); ++i) {
        FullScreen& f = fullScreen[i];
        if (!f.view.get()) continue;
        f.shownFor += dt;
        bool closeReady = true;
        if (f.interstitial) {
            const double left = settings.interstitialCloseDelay - f.shownFor;
            closeReady = left <= 0.0;
            if (Text* t = f.counter.get()) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "Close in %d", int(std::ceil(std::max(0.0, left))));
                t->text = closeReady ? "" : buf;
            }
        } else if (f.rewarded) {
            RewardedAd::State& r = *f.rewarded;
            const double length = std::max(0.001, settings.rewardedLength);
            r.watched = std::min(length, r.watched + dt);
            const float done = float(r.watched / length);
            if (Image* p = f.progress.get()) p->fillAmount = done;
            // Anchor and pivot move together, so the car's left edge starts at the strip's left end and
            // its right edge ends at the right end: it never leaves the strip.
            if (RectTransform* car = f.clipCar.get()) {
                car->anchorMin.x = car->anchorMax.x = done;
                car->pivot.x = done;
            }
            if (!r.rewarded && r.watched >= length) {
                r.rewarded = true;
                auto earned = r.onEarned;
                n->post([earned] {
                    if (earned) earned(Reward{});
                });
            }
            if (Text* t = f.counter.get()) {
                char buf[48];
                std::snprintf(buf, sizeof buf, "Reward in %d s", int(std::ceil(length - r.watched)));
                t->text = r.rewarded ? "Reward earned!" : buf;
            }
        }
        if (GameObject* c = f.closeButton.get()) {
            if (c->activeSelf() != closeReady) c->setActive(closeReady);
            // The topmost advert keeps the keys: whatever the page under it selects meanwhile (a page
            // switched just as the advert came up) is taken back, and handed back when it closes.
            EventSystem* es = f.eventSystem.get();
            if (es && i + 1 == fullScreen.size() && !es->alreadySelecting()) {
                GameObject* sel = es->currentSelectedGameObject();
                GameObject* want = closeReady ? c : nullptr;
                if (sel != want) {
                    if (sel && sel != c) f.previousSelection = Ref<GameObject>(sel);
                    es->setSelectedGameObject(want);
                }
            }
            f.closeSelected = closeReady;
        }
    }
}

// Takes down one full-screen advert; an index out of range does nothing. Entries behind it move
// down by one, so an index kept from before the call may then name another advert.
void AdOverlay::close(size_t index) {
    if (index >= fullScreen.size()) return;
    // The entry is moved out and erased before the view is destroyed and the selection changes, so
    // the list no longer holds an advert that is half closed.
    FullScreen f = std::move(fullScreen[index]);
    fullScreen.erase(fullScreen.begin() + long(index));
    if (GameObject* v = f.view.get()) runtime().destroy(*v);
    if (EventSystem* es = f.eventSystem.get()) {
        // The old selection may have been destroyed or hidden while the advert was up; in that
        // case nothing is selected.
        GameObject* back = f.previousSelection.get();
        es->setSelectedGameObject(back && back->activeInHierarchy() ? back : nullptr);
    }
    // The phase becomes Done even when the network has gone; the closed callback needs the network
    // to post it.
    auto n = net.lock();
    if (f.interstitial) f.interstitial->phase = AdPhase::Done;
    if (f.rewarded) {
        f.rewarded->phase = AdPhase::Done;
        auto closed = f.rewarded->onClosed;
        if (n) n->post([closed] {
            if (closed) closed();
        });
    }
}

// Goes from the newest to the oldest. The loop ends because close removes an entry for each valid
// index.
void AdOverlay::closeAll() {
    while (!fullScreen.empty()) close(fullScreen.size() - 1);
}

// ---- Network: building the views ----

GameObject& Network::overlayRoot() {
    // Made on first use and found again through the reference; if the object has been destroyed, a
    // new canvas is built.
    if (GameObject* o = overlay_.get()) return *o;
    GameObject& root = rt_.createObject("AdsOverlay");
    auto& canvas = root.addComponent<Canvas>();
    canvas.sortingOrder = kOverlayOrder;
    root.addComponent<AdOverlay>().net = weak_from_this();
    // The adverts have to outlive a scene change, so the canvas is kept when another scene loads.
    rt_.dontDestroyOnLoad(root);
    overlay_ = Ref<GameObject>(&root);
    return root;
}

void Network::showBanner(const std::shared_ptr<BannerView::State>& s) {
    if (!rt_.activeScene()) return;
    GameObject& root = overlayRoot();
    auto* overlay = root.getComponent<AdOverlay>();
    if (!s->view.get()) {
        // Picture, headline and line, the call to action, and the "Ad" mark, laid out by fractions of the
        // strip so it reads at every banner height.
        GameObject& v = child(rt_, root, "Ad_Banner");
        v.addComponent<RectTransform>();
        v.addComponent<Image>();
        overlay->bannerPicture = Ref<GameObject>(&area(rt_, v, "Ad_BannerPicture", Vec2(0.01f, 0.1f), Vec2(0.09f, 0.9f)));
        GameObject& title = area(rt_, v, "Title", Vec2(0.11f, 0.45f), Vec2(0.72f, 0.95f));
        overlay->bannerTitle = Ref<Text>(&addText(title, "", 20.0f, TextAnchor::MiddleLeft, Vec4(1.0f)));
        GameObject& text = area(rt_, v, "Text", Vec2(0.11f, 0.05f), Vec2(0.72f, 0.47f));
        overlay->bannerText =
            Ref<Text>(&addText(text, "", 14.0f, TextAnchor::MiddleLeft, Vec4(1.0f, 1.0f, 1.0f, 0.85f)));
        GameObject& action = area(rt_, v, "Ad_BannerAction", Vec2(0.75f, 0.18f), Vec2(0.93f, 0.82f));
        overlay->bannerAction = Ref<GameObject>(&action);
        GameObject& badge = area(rt_, v, "Badge", Vec2(0.945f, 0.5f), Vec2(0.995f, 0.95f));
        fill(badge, Vec4(0.0f, 0.0f, 0.0f, 0.35f));
        overlay->bannerBadge = Ref<Text>(&addText(badge, "Ad", 13.0f, TextAnchor::MiddleCenter, Vec4(1.0f, 0.9f, 0.3f, 1.0f)));
        v.setActive(false);  // shown once its advert has arrived
        s->view = Ref<GameObject>(&v);
    }
    overlay->banner = s;
    overlay->bannerView = s->view;
}

namespace {

/// The screen-wide panel every full-screen advert has: the promotion's card (its picture, headline, line
/// and call to action, in its colours), the "Advert" mark, the counter and the close control. Laid out
/// by fractions of the screen, so it fills a phone and a desktop window alike.
FullScreen buildFullScreen(Runtime& rt, GameObject& root, const std::string& name, const Promotion& promo,
                           std::function<void()> onClose) {
    FullScreen f;
    GameObject& v = rt.createObject(name, &root.transform());
    v.addComponent<RectTransform>().stretch();
    auto& bg = v.addComponent<Image>();
    bg.color = Vec4(promo.color.r * 0.35f, promo.color.g * 0.35f, promo.color.b * 0.35f, 1.0f);
    GameObject& card = area(rt, v, "Card", Vec2(0.06f, 0.2f), Vec2(0.94f, 0.86f));
    fill(card, promo.color);
    promoPicture(rt, card, promo, Vec2(0.03f, 0.06f), Vec2(0.55f, 0.94f));
    GameObject& title = area(rt, card, "Title", Vec2(0.58f, 0.6f), Vec2(0.98f, 0.92f));
    addText(title, promo.title, 36.0f, TextAnchor::MiddleLeft, Vec4(1.0f));
    GameObject& text = area(rt, card, "Text", Vec2(0.58f, 0.4f), Vec2(0.98f, 0.6f));
    addText(text, promo.text, 24.0f, TextAnchor::MiddleLeft, Vec4(1.0f, 1.0f, 1.0f, 0.9f));
    actionPill(rt, card, promo, Vec2(0.6f, 0.1f), Vec2(0.92f, 0.3f), 30.0f);
    GameObject& badge = child(rt, v, "Badge");
    badge.addComponent<RectTransform>().place(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f), Vec2(16.0f, -16.0f),
                                              Vec2(130.0f, 40.0f));
    fill(badge, Vec4(0.0f, 0.0f, 0.0f, 0.45f));
    addText(badge, "Advert", 24.0f, TextAnchor::MiddleCenter, Vec4(1.0f, 0.9f, 0.3f, 1.0f));
    GameObject& counter = child(rt, v, "Counter");
    counter.addComponent<RectTransform>().place(Vec2(0.5f, 0.0f), Vec2(0.5f, 0.0f), Vec2(0.0f, 16.0f),
                                                Vec2(600.0f, 40.0f));
    f.counter = Ref<Text>(&addText(counter, "", 26.0f, TextAnchor::MiddleCenter, Vec4(1.0f)));

    GameObject& close = child(rt, v, "Btn_CloseAd");
    close.addComponent<RectTransform>().place(Vec2(1.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(-16.0f, -16.0f),
                                              Vec2(64.0f, 64.0f));
    auto& closeImg = close.addComponent<Image>();
    closeImg.color = Vec4(0.1f, 0.1f, 0.12f, 0.9f);
    auto& button = close.addComponent<Button>();
    button.targetGraphic = &closeImg;
    button.navigation.mode = NavigationMode::None;
    button.onClick.push_back(std::move(onClose));
    addText(close, "X", 36.0f, TextAnchor::MiddleCenter, Vec4(1.0f));
    close.setActive(false);

    f.view = Ref<GameObject>(&v);
    f.closeButton = Ref<GameObject>(&close);
    if (auto* es = rt.findComponent<EventSystem>()) {
        f.eventSystem = Ref<EventSystem>(es);
        if (GameObject* sel = es->currentSelectedGameObject()) f.previousSelection = Ref<GameObject>(sel);
        es->setSelectedGameObject(nullptr);
    }
    return f;
}

}  // namespace

void Network::showInterstitial(const std::shared_ptr<InterstitialAd::State>& s) {
    if (!rt_.activeScene()) return;
    GameObject& root = overlayRoot();
    auto* overlay = root.getComponent<AdOverlay>();
    Ref<AdOverlay> o(overlay);
    // The handler holds the advert weakly and looks its entry up when pressed, because an index
    // taken now could be out of date by then. If the overlay or the state has gone, the press does
    // nothing.
    std::weak_ptr<InterstitialAd::State> weak = s;
    FullScreen f = buildFullScreen(rt_, root, "Ad_Interstitial", s->promotion, [o, weak] {
        AdOverlay* ov = o.get();
        auto st = weak.lock();
        if (!ov || !st) return;
        for (size_t i = 0; i < ov->fullScreen.size(); ++i)
            if (ov->fullScreen[i].interstitial == st) ov->close(i);
    });
    s->view = f.view;
    s->phase = AdPhase::Showing;
    interstitialShown();
    // Set before the entry joins the list: the close handler finds the advert by this pointer.
    f.interstitial = s;
    overlay->fullScreen.push_back(std::move(f));
}

void Network::showRewarded(const std::shared_ptr<RewardedAd::State>& s) {
    if (!rt_.activeScene()) return;
    GameObject& root = overlayRoot();
    auto* overlay = root.getComponent<AdOverlay>();
    Ref<AdOverlay> o(overlay);
    std::weak_ptr<RewardedAd::State> weak = s;
    FullScreen f = buildFullScreen(rt_, root, "Ad_Rewarded", s->promotion, [o, weak] {
        AdOverlay* ov = o.get();
        auto st = weak.lock();
        if (!ov || !st) return;
        for (size_t i = 0; i < ov->fullScreen.size(); ++i)
            if (ov->fullScreen[i].rewarded == st) ov->close(i);
    });
    // The clip's progress: a road strip along the card's foot with a car driving along it, and the time
    // watched as a bar under it. The car rides inside the strip from its left end to its right end.
    GameObject& view = *f.view.get();
    GameObject& road = area(rt_, view, "Clip_Road", Vec2(0.06f, 0.105f), Vec2(0.94f, 0.175f));
    ads::fill(road, Vec4(0.2f, 0.2f, 0.24f, 1.0f));
    GameObject& car = child(rt_, road, "Clip_Car");
    auto& carRect = car.addComponent<RectTransform>();
    carRect.anchorMin = Vec2(0.0f, 0.15f);
    carRect.anchorMax = Vec2(0.0f, 0.85f);
    carRect.pivot = Vec2(0.0f, 0.5f);
    carRect.sizeDelta = Vec2(90.0f, 0.0f);
    ads::fill(car, Vec4(1.0f, 0.78f, 0.2f, 1.0f));
    GameObject& bar = area(rt_, view, "Clip_ProgressTrack", Vec2(0.06f, 0.085f), Vec2(0.94f, 0.1f));
    ads::fill(bar, Vec4(0.0f, 0.0f, 0.0f, 0.4f));
    GameObject& done = area(rt_, bar, "Clip_Progress", Vec2(0.0f), Vec2(1.0f));
    auto& fill = ads::fill(done, Vec4(1.0f, 0.9f, 0.3f, 1.0f));
    fill.fillAmount = 0.0f;
    f.progress = Ref<Image>(&fill);
    f.clipCar = Ref<RectTransform>(&carRect);
    s->view = f.view;
    s->watched = 0.0;
    s->rewarded = false;
    s->phase = AdPhase::Showing;
    f.rewarded = s;
    overlay->fullScreen.push_back(std::move(f));
    auto opening = s->onOpening;
    post([opening] {
        if (opening) opening();
    });
}

void Network::closeView(GameObject* view) {
    // An entry whose view was destroyed also yields null, so a null argument must not reach the
    // comparison below or it would close that entry.
    if (!view) return;
    if (GameObject* root = overlay_.get())
        if (auto* overlay = root->getComponent<AdOverlay>())
            for (size_t i = 0; i < overlay->fullScreen.size(); ++i)
                if (overlay->fullScreen[i].view.get() == view) return overlay->close(i);
}

// Does nothing if the canvas was not made yet. Each advert goes through close, so phases,
// selection and callbacks are handled as for a press on the button.
void Network::closeFullScreen() {
    if (GameObject* root = overlay_.get())
        if (auto* overlay = root->getComponent<AdOverlay>()) overlay->closeAll();
}

}  // namespace pr::ads
