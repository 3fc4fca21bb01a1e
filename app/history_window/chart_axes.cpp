#include "app/history_window/chart_axes.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t Minute = 60;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;

// The time steps an axis may take, each a round amount on a clock or a calendar.
constexpr std::int64_t TimeSteps[] = {1,          5,           15,          30,       Minute,
                                      5 * Minute, 15 * Minute, 30 * Minute, Hour,     3 * Hour,
                                      6 * Hour,   12 * Hour,   Day,         2 * Day,  7 * Day,
                                      14 * Day,   28 * Day,    91 * Day,    364 * Day};

// The smallest of 1, 2 and 5 times a power of ten that is at least `rough`.
double roundStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough * (1 - 1e-9))
            return factor * power;
    return 10 * power;
}

QDateTime local(std::int64_t time) {
    return QDateTime::fromSecsSinceEpoch(time, Qt::LocalTime);
}

} // namespace

namespace {

// The American odds that pay `payout` (decimal odds) and back: +N pays 1 + N/100, -N 1 + 100/N.
double americanOf(double payout) {
    return payout >= 2 ? (payout - 1) * 100 : -100 / (payout - 1);
}

double payoutOf(double american) {
    return american >= 100 ? 1 + american / 100 : 1 + 100 / -american;
}

// Round American prices over payouts from `low` to `high`: evens and the longer odds (+100 and
// up) a step apart, and the shorter ones (-N below -100) a step apart too, as prices are quoted.
PriceAxis americanAxis(double low, double high, int maxTicks) {
    // No price is shorter than a payout of 1.
    low = std::max(low, 1.001);
    high = std::max(high, low);
    if (high - low < 0.02) {
        low = std::max(1.001, low - 0.1);
        high += 0.1;
    }
    const bool longer = high >= 2;
    const bool shorter = low < 2;
    const double longerFrom = longer ? std::max(100.0, americanOf(low)) : 0;
    const double longerTo = longer ? americanOf(high) : 0;
    // The shorter side as the N of -N, from evens (100) up.
    const double shorterFrom = shorter ? 100 / (std::min(high, 2.0) - 1) : 0;
    const double shorterTo = shorter ? 100 / (low - 1) : 0;
    const auto multiples = [](double from, double to, double step, bool evens,
                              std::vector<double>& out) {
        for (double k = std::ceil(from / step - 1e-9); k * step <= to + step * 1e-9; ++k)
            if (evens || k * step > 100)
                out.push_back(k * step);
    };
    const auto count = [&](double step) {
        std::vector<double> values;
        if (longer)
            multiples(longerFrom, longerTo, step, true, values);
        if (shorter)
            multiples(shorterFrom, shorterTo, step, false, values);
        return values.size();
    };
    const double span = (longerTo - longerFrom) + (shorterTo - shorterFrom);
    double step = std::max(1.0, roundStep(std::max(span, 1.0) / std::max(1, maxTicks)));
    while (count(step) > static_cast<std::size_t>(maxTicks))
        step = roundStep(step * 1.5);
    PriceAxis axis{low, high, step, {}};
    std::vector<double> shorterPrices;
    if (shorter)
        multiples(shorterFrom, shorterTo, step, false, shorterPrices);
    for (auto price = shorterPrices.rbegin(); price != shorterPrices.rend(); ++price)
        axis.ticks.push_back(payoutOf(-*price));
    std::vector<double> longerPrices;
    if (longer)
        multiples(longerFrom, longerTo, step, true, longerPrices);
    for (const double price : longerPrices)
        axis.ticks.push_back(payoutOf(price));
    return axis;
}

} // namespace

PriceAxis priceAxis(double low, double high, int maxTicks, OddsFormat format) {
    if (format == OddsFormat::American)
        return americanAxis(low, high, maxTicks);
    if (high <= low) {
        low -= 0.1;
        high += 0.1;
    }
    const auto ticksAt = [&](double step) {
        return std::floor(high / step + 1e-9) - std::ceil(low / step - 1e-9) + 1;
    };
    double step = roundStep((high - low) / std::max(1, maxTicks));
    while (ticksAt(step) > maxTicks)
        step = roundStep(step * 1.5);
    PriceAxis axis{low, high, step, {}};
    for (double k = std::ceil(low / step - 1e-9); k * step <= high + step * 1e-9; ++k)
        axis.ticks.push_back(k * step);
    return axis;
}

QString priceLabel(double value, const PriceAxis& axis, OddsFormat format, char decimalSeparator) {
    if (format == OddsFormat::American) {
        const long long whole = std::llround(americanOf(value));
        return whole > 0 ? QStringLiteral("+%1").arg(whole) : QString::number(whole);
    }
    const int decimals = std::max(0, -int(std::floor(std::log10(axis.step) + 1e-9)));
    return QString::number(value, 'f', decimals).replace(u'.', QChar::fromLatin1(decimalSeparator));
}

std::vector<TimeTick> timeTicks(std::int64_t from, std::int64_t to, int maxTicks) {
    const std::int64_t span = to - from;
    const std::int64_t* step = std::find_if(std::begin(TimeSteps), std::end(TimeSteps) - 1,
                                            [&](std::int64_t s) { return span / s < maxTicks; });
    std::vector<std::int64_t> times;
    if (span == 0) {
        times.push_back(from);
    } else if (*step < Day) {
        // Round in local time: 15:00 is a round hour where the clock says so.
        const std::int64_t offset = local(from).offsetFromUtc();
        const std::int64_t first = (from + offset + *step - 1) / *step * *step - offset;
        for (std::int64_t time = first; time <= to; time += *step)
            times.push_back(time);
    } else {
        QDate day = local(from).date();
        if (day.startOfDay().toSecsSinceEpoch() < from)
            day = day.addDays(1);
        for (; day.startOfDay().toSecsSinceEpoch() <= to; day = day.addDays(*step / Day))
            times.push_back(day.startOfDay().toSecsSinceEpoch());
    }
    // A step longer than a short span may leave no round time inside it.
    if (times.empty())
        times.push_back(from);
    std::vector<TimeTick> ticks;
    QDate lastDate;
    for (const std::int64_t time : times) {
        const QDateTime moment = local(time);
        const QString date = moment.toString(QStringLiteral("yyyy-MM-dd"));
        if (*step >= Day && span > 0)
            ticks.push_back({time, date, {}});
        else
            ticks.push_back({time,
                             moment.toString(*step < Minute ? QStringLiteral("HH:mm:ss")
                                                            : QStringLiteral("HH:mm")),
                             moment.date() != lastDate ? date : QString{}});
        lastDate = moment.date();
    }
    return ticks;
}

QString localTime(std::int64_t time) {
    return local(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
