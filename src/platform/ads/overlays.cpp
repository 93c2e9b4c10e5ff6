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

constexpr int kOverlayOrder = 30000;  // over every game canvas

Text& addText(GameObject& o, const std::string& value, float size, TextAnchor anchor, Vec4 color) {
    auto& t = o.addComponent<Text>();
    t.text = value;
    t.fontSize = size;
    t.alignment = anchor;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

GameObject& child(Runtime& rt, GameObject& parent, const std::string& name) {
    return rt.createObject(name, &parent.transform());
}

/// A full-screen advert on screen.
struct FullScreen {
    std::shared_ptr<InterstitialAd::State> interstitial;
    std::shared_ptr<RewardedAd::State> rewarded;
    Ref<GameObject> view;
    Ref<GameObject> closeButton;
    Ref<Text> counter;
    Ref<Image> progress;
    Ref<RectTransform> clipCar;
    Ref<EventSystem> eventSystem;
    Ref<GameObject> previousSelection;
    double shownFor = 0.0;
    bool closeSelected = false;
};

}  // namespace

/// Keeps the adverts on screen up to date (see the file comment).
class AdOverlay : public Component {
  public:
    std::weak_ptr<Network> net;
    std::weak_ptr<BannerView::State> banner;
    Ref<GameObject> bannerView;
    Ref<Text> bannerTitle, bannerText;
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
            if (auto* img = v->getComponent<Image>()) img->color = b->promotion.color;
            const float units = float(px) / ppu;
            if (Text* t = bannerTitle.get()) {
                t->text = b->promotion.title;
                t->fontSize = units * 0.42f;
            }
            if (Text* t = bannerText.get()) {
                t->text = b->promotion.text;
                t->fontSize = units * 0.3f;
            }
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
            if (RectTransform* car = f.clipCar.get())
                car->anchorMin = car->anchorMax = Vec2(0.08f + 0.84f * done, 0.42f);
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

void AdOverlay::close(size_t index) {
    if (index >= fullScreen.size()) return;
    FullScreen f = std::move(fullScreen[index]);
    fullScreen.erase(fullScreen.begin() + long(index));
    if (GameObject* v = f.view.get()) runtime().destroy(*v);
    if (EventSystem* es = f.eventSystem.get()) {
        GameObject* back = f.previousSelection.get();
        es->setSelectedGameObject(back && back->activeInHierarchy() ? back : nullptr);
    }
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

void AdOverlay::closeAll() {
    while (!fullScreen.empty()) close(fullScreen.size() - 1);
}

// ---- Network: building the views ----

GameObject& Network::overlayRoot() {
    if (GameObject* o = overlay_.get()) return *o;
    GameObject& root = rt_.createObject("AdsOverlay");
    auto& canvas = root.addComponent<Canvas>();
    canvas.sortingOrder = kOverlayOrder;
    root.addComponent<AdOverlay>().net = weak_from_this();
    rt_.dontDestroyOnLoad(root);
    overlay_ = Ref<GameObject>(&root);
    return root;
}

void Network::showBanner(const std::shared_ptr<BannerView::State>& s) {
    if (!rt_.activeScene()) return;
    GameObject& root = overlayRoot();
    auto* overlay = root.getComponent<AdOverlay>();
    if (!s->view.get()) {
        GameObject& v = child(rt_, root, "Ad_Banner");
        v.addComponent<RectTransform>();
        v.addComponent<Image>();
        GameObject& title = child(rt_, v, "Title");
        title.addComponent<RectTransform>().stretch(Vec2(16.0f, 0.0f), Vec2(16.0f, 0.0f));
        overlay->bannerTitle = Ref<Text>(&addText(title, "", 20.0f, TextAnchor::MiddleLeft, Vec4(1.0f)));
        GameObject& text = child(rt_, v, "Text");
        text.addComponent<RectTransform>().stretch(Vec2(16.0f, 0.0f), Vec2(60.0f, 0.0f));
        overlay->bannerText =
            Ref<Text>(&addText(text, "", 14.0f, TextAnchor::MiddleRight, Vec4(1.0f, 1.0f, 1.0f, 0.85f)));
        GameObject& badge = child(rt_, v, "Badge");
        badge.addComponent<RectTransform>().place(Vec2(1.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(-4.0f, -2.0f),
                                                  Vec2(36.0f, 16.0f));
        addText(badge, "Ad", 13.0f, TextAnchor::MiddleCenter, Vec4(1.0f, 0.9f, 0.3f, 1.0f));
        v.setActive(false);  // shown once its advert has arrived
        s->view = Ref<GameObject>(&v);
    }
    overlay->banner = s;
    overlay->bannerView = s->view;
}

namespace {

/// The screen-wide panel, title, text, counter and close control every full-screen advert has.
FullScreen buildFullScreen(Runtime& rt, GameObject& root, const std::string& name, const Promotion& promo,
                           std::function<void()> onClose) {
    FullScreen f;
    GameObject& v = rt.createObject(name, &root.transform());
    v.addComponent<RectTransform>().stretch();
    auto& bg = v.addComponent<Image>();
    bg.color = Vec4(promo.color.r * 0.35f, promo.color.g * 0.35f, promo.color.b * 0.35f, 1.0f);
    GameObject& card = child(rt, v, "Card");
    card.addComponent<RectTransform>().stretch(Vec2(90.0f, 80.0f), Vec2(90.0f, 80.0f));
    card.addComponent<Image>().color = promo.color;
    GameObject& title = child(rt, card, "Title");
    title.addComponent<RectTransform>().place(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f, -40.0f),
                                              Vec2(900.0f, 90.0f));
    addText(title, promo.title, 60.0f, TextAnchor::MiddleCenter, Vec4(1.0f));
    GameObject& text = child(rt, card, "Text");
    text.addComponent<RectTransform>().place(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f, -140.0f),
                                             Vec2(900.0f, 50.0f));
    addText(text, promo.text, 30.0f, TextAnchor::MiddleCenter, Vec4(1.0f, 1.0f, 1.0f, 0.9f));
    GameObject& badge = child(rt, v, "Badge");
    badge.addComponent<RectTransform>().place(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f), Vec2(20.0f, -16.0f),
                                              Vec2(120.0f, 40.0f));
    addText(badge, "Advert", 24.0f, TextAnchor::MiddleLeft, Vec4(1.0f, 0.9f, 0.3f, 1.0f));
    GameObject& counter = child(rt, v, "Counter");
    counter.addComponent<RectTransform>().place(Vec2(0.5f, 0.0f), Vec2(0.5f, 0.0f), Vec2(0.0f, 24.0f),
                                                Vec2(600.0f, 44.0f));
    f.counter = Ref<Text>(&addText(counter, "", 28.0f, TextAnchor::MiddleCenter, Vec4(1.0f)));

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
    // The clip: a road strip with a car driving across it, and the time watched as a bar under it.
    GameObject& view = *f.view.get();
    GameObject& road = child(rt_, view, "Clip_Road");
    road.addComponent<RectTransform>().place(Vec2(0.5f, 0.42f), Vec2(0.5f, 0.5f), Vec2(0.0f), Vec2(1000.0f, 70.0f));
    road.addComponent<Image>().color = Vec4(0.2f, 0.2f, 0.24f, 1.0f);
    GameObject& car = child(rt_, view, "Clip_Car");
    auto& carRect = car.addComponent<RectTransform>();
    carRect.place(Vec2(0.08f, 0.42f), Vec2(0.5f, 0.5f), Vec2(0.0f), Vec2(90.0f, 40.0f));
    car.addComponent<Image>().color = Vec4(1.0f, 0.78f, 0.2f, 1.0f);
    GameObject& bar = child(rt_, view, "Clip_Progress");
    bar.addComponent<RectTransform>().place(Vec2(0.5f, 0.0f), Vec2(0.5f, 0.0f), Vec2(0.0f, 80.0f),
                                            Vec2(1000.0f, 14.0f));
    auto& fill = bar.addComponent<Image>();
    fill.color = Vec4(1.0f, 0.9f, 0.3f, 1.0f);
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
    if (!view) return;
    if (GameObject* root = overlay_.get())
        if (auto* overlay = root->getComponent<AdOverlay>())
            for (size_t i = 0; i < overlay->fullScreen.size(); ++i)
                if (overlay->fullScreen[i].view.get() == view) return overlay->close(i);
}

void Network::closeFullScreen() {
    if (GameObject* root = overlay_.get())
        if (auto* overlay = root->getComponent<AdOverlay>()) overlay->closeAll();
}

}  // namespace pr::ads
