/*
 * Copies one car's nitro charge to a bar image each frame, leaving it unchanged while the manager,
 * image or car is missing.
 */
#include "race/nitro_gauge.h"

#include "vehicle/car_controller.h"

void NitroGauge::onFrame() {
    RaceInfo* gm = gManager.get();
    pr::Image* bar = fill.get();
    if (!gm || !bar || player < 1 || size_t(player) > gm->list_Cars.size()) return;
    const CarController* car = gm->list_Cars[size_t(player - 1)].get();
    if (!car) return;
    bar->fillAmount = car->NosCharge();
    bar->color = car->CanUseNos || car->b_btn_Nos ? readyColour : chargingColour;
}
