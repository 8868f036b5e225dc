#include "PolygonTriangulator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace PolygonTriangulator {

namespace {

// A vertex of the working polygon: a circular doubly linked list whose nodes are cut away as
// ears are clipped. Bridging a hole copies two vertices, so an index may appear twice.
struct Vertex
{
    uint32_t index = 0;
    double x = 0.0;
    double y = 0.0;
    Vertex *prev = nullptr;
    Vertex *next = nullptr;
    // The same vertices sorted by their z-order code, so that the vertices within a box are found
    // without walking the whole polygon. Null while the polygon is small enough to walk.
    Vertex *prevZ = nullptr;
    Vertex *nextZ = nullptr;
    uint32_t z = 0;
};

// Morton code of a point on a 32768 × 32768 grid over the polygon's bounding box: points of a box
// have codes between those of its lower left and upper right corners.
class ZOrderGrid
{
public:
    ZOrderGrid() = default;
    ZOrderGrid(double minX, double minY, double size)
        : _minX(minX), _minY(minY), _scale((size > 0.0) ? (kCells - 1) / size : 0.0)
    {}

    uint32_t code(double x, double y) const { return _spread(_cell(x - _minX)) | (_spread(_cell(y - _minY)) << 1); }

private:
    static constexpr double kCells = 32768.0;

    uint32_t _cell(double offset) const { return uint32_t(std::clamp(offset * _scale, 0.0, kCells - 1)); }

    // Puts the 16 bits of `value` on the even bits of the result.
    static uint32_t _spread(uint32_t value)
    {
        value = (value | (value << 8)) & 0x00FF00FFu;
        value = (value | (value << 4)) & 0x0F0F0F0Fu;
        value = (value | (value << 2)) & 0x33333333u;
        value = (value | (value << 1)) & 0x55555555u;
        return value;
    }

    double _minX = 0.0;
    double _minY = 0.0;
    double _scale = 0.0;
};

// Twice the signed area of the triangle, negative for a counter-clockwise (left) turn p->q->r.
double turn(const Vertex *p, const Vertex *q, const Vertex *r)
{
    return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
}

bool samePosition(const Vertex *a, const Vertex *b)
{
    return (a->x == b->x) && (a->y == b->y);
}

// Inside or on the border of the counter-clockwise triangle abc.
bool inTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py)
{
    return ((cx - px) * (ay - py) >= (ax - px) * (cy - py)) && ((ax - px) * (by - py) >= (bx - px) * (ay - py))
        && ((bx - px) * (cy - py) >= (cx - px) * (by - py));
}

// Another vertex at a corner of a counter-clockwise triangle (the corner at p's position, `to` and
// `from` the triangle's next and previous corners) with an edge running into the triangle, or
// with both edges along its sides (a slit back over the triangle's own sides): the polygon
// touches itself there, and the triangle would cover the part beyond the touch.
bool entersCorner(const Vertex *p, const Vertex *to, const Vertex *from)
{
    const auto side = [p, to, from](const Vertex *q, bool strictly) {
        const double dx = q->x - p->x;
        const double dy = q->y - p->y;
        const double afterTo = (to->x - p->x) * dy - (to->y - p->y) * dx;
        const double beforeFrom = dx * (from->y - p->y) - dy * (from->x - p->x);
        return strictly ? ((afterTo > 0.0) && (beforeFrom > 0.0)) : ((afterTo >= 0.0) && (beforeFrom >= 0.0));
    };
    return side(p->prev, true) || side(p->next, true) || (side(p->prev, false) && side(p->next, false));
}

int sign(double value)
{
    return (value > 0.0) - (value < 0.0);
}

// q lies on segment pr, given that p, q and r are collinear.
bool onSegment(const Vertex *p, const Vertex *q, const Vertex *r)
{
    return (q->x <= std::max(p->x, r->x)) && (q->x >= std::min(p->x, r->x)) && (q->y <= std::max(p->y, r->y))
        && (q->y >= std::min(p->y, r->y));
}

bool segmentsIntersect(const Vertex *p1, const Vertex *q1, const Vertex *p2, const Vertex *q2)
{
    const int o1 = sign(turn(p1, q1, p2));
    const int o2 = sign(turn(p1, q1, q2));
    const int o3 = sign(turn(p2, q2, p1));
    const int o4 = sign(turn(p2, q2, q1));
    if ((o1 != o2) && (o3 != o4)) {
        return true;
    }
    return ((o1 == 0) && onSegment(p1, p2, q1)) || ((o2 == 0) && onSegment(p1, q2, q1))
        || ((o3 == 0) && onSegment(p2, p1, q2)) || ((o4 == 0) && onSegment(p2, q1, q2));
}

struct RingPoint
{
    uint32_t index = 0;
    double x = 0.0;
    double y = 0.0;
};
using Ring = std::vector<RingPoint>;

// A key equal for points at the same position (0 and -0 alike).
uint64_t positionKey(const RingPoint &p)
{
    const auto bits = [](double value) {
        const float f = float(value) + 0.0f;
        uint32_t b = 0;
        std::memcpy(&b, &f, sizeof(b));
        return uint64_t(b);
    };
    return (bits(p.x) << 32) | bits(p.y);
}

bool hasRepeatedPosition(const Ring &ring)
{
    std::vector<uint64_t> keys;
    keys.reserve(ring.size());
    for (const RingPoint &p : ring) {
        keys.push_back(positionKey(p));
    }
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// Splits a ring that passes through the same position more than once (lobes joined at a point,
// a closing point repeating the first) into simple rings, each a lobe. Ear clipping over a point
// shared by two lobes can cut triangles across the gap between them; lobes triangulated apart
// cannot. Spikes (a lobe of fewer than three points) enclose nothing and are dropped.
std::vector<Ring> splitAtRepeatedPositions(Ring ring)
{
    std::vector<Ring> lobes;
    if (!ring.empty() && (positionKey(ring.front()) == positionKey(ring.back()))) {
        ring.pop_back(); // a closed way's last point
    }
    if (!hasRepeatedPosition(ring)) {
        lobes.push_back(std::move(ring));
        return lobes;
    }
    // Walk the ring on a stack; a position met again closes the lobe since its first visit.
    Ring path;
    std::unordered_map<uint64_t, size_t> onPath;
    for (const RingPoint &point : ring) {
        const uint64_t key = positionKey(point);
        const auto seen = onPath.find(key);
        if (seen == onPath.end()) {
            onPath.emplace(key, path.size());
            path.push_back(point);
            continue;
        }
        const size_t start = seen->second;
        if (path.size() - start >= 3) {
            lobes.emplace_back(path.begin() + qsizetype(start), path.end());
        }
        for (size_t i = start + 1; i < path.size(); ++i) {
            onPath.erase(positionKey(path[i]));
        }
        path.resize(start + 1);
    }
    if (path.size() >= 3) {
        lobes.push_back(std::move(path));
    }
    return lobes;
}

// Inside the ring, by the crossings of a ray to the east.
bool contains(const Ring &ring, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const RingPoint &a = ring[i];
        const RingPoint &b = ring[j];
        if (((a.y > y) != (b.y > y)) && (x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)) {
            inside = !inside;
        }
    }
    return inside;
}

class Triangulation
{
public:
    Triangulation(QList<uint32_t> &out, Work &work) : _out(out), _work(work) {}

    // Ear tests look up the vertices near each ear on this grid instead of walking the polygon.
    void useGrid(const ZOrderGrid &grid)
    {
        _grid = grid;
        _hashed = true;
    }

    // Links a ring in the wanted orientation; returns its last vertex, or null for an empty ring.
    Vertex *linkRing(const Ring &ring, bool counterClockwise)
    {
        double area = 0.0;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            area += (ring[j].x - ring[i].x) * (ring[i].y + ring[j].y);
        }
        // area > 0: the ring runs counter-clockwise.
        Vertex *last = nullptr;
        const bool forward = (area > 0.0) == counterClockwise;
        for (size_t k = 0; k < ring.size(); ++k) {
            const RingPoint &point = ring[forward ? k : (ring.size() - 1 - k)];
            last = _insert(point.index, point.x, point.y, last);
        }
        if (last && samePosition(last, last->next)) {
            _remove(last);
            last = last->next;
        }
        return last;
    }

    Vertex *bridgeHoles(Vertex *outline, const QList<Vertex *> &holes)
    {
        QList<Vertex *> leftmost;
        for (Vertex *hole : holes) {
            leftmost.append(_leftmost(hole));
        }
        std::sort(leftmost.begin(), leftmost.end(), [](const Vertex *a, const Vertex *b) {
            return (a->x < b->x) || ((a->x == b->x) && (a->y < b->y));
        });
        for (Vertex *hole : std::as_const(leftmost)) {
            outline = _bridgeHole(hole, outline);
        }
        return outline;
    }

    void clipEars(Vertex *ear, int stage = 0)
    {
        if (!ear) {
            return;
        }
        if (_hashed && (stage == 0)) {
            _sortByZ(ear);
        }
        Vertex *stop = ear;
        while (ear->prev != ear->next) {
            Vertex *prev = ear->prev;
            Vertex *next = ear->next;
            if (_isEar(ear)) {
                _out << prev->index << ear->index << next->index;
                _remove(ear);
                ear = next->next;
                stop = next->next;
                continue;
            }
            ear = next;
            if (ear == stop) {
                // No ear left: drop repeated and collinear points and try again, then untangle
                // small self-intersections, then cut the rest in two along a valid diagonal.
                if (stage == 0) {
                    clipEars(_filter(ear), 1);
                } else if (stage == 1) {
                    clipEars(_cureLocalIntersections(_filter(ear)), 2);
                } else if (stage == 2) {
                    _splitAndClip(_filter(ear));
                }
                break;
            }
        }
    }

    Vertex *filter(Vertex *start, Vertex *end = nullptr) { return _filter(start, end); }

private:
    Vertex *_insert(uint32_t index, double x, double y, Vertex *last)
    {
        _vertices.push_back(Vertex{index, x, y, nullptr, nullptr});
        Vertex *v = &_vertices.back();
        if (!last) {
            v->prev = v;
            v->next = v;
        } else {
            v->next = last->next;
            v->prev = last;
            last->next->prev = v;
            last->next = v;
        }
        return v;
    }

    static void _remove(Vertex *v)
    {
        v->next->prev = v->prev;
        v->prev->next = v->next;
        if (v->prevZ) {
            v->prevZ->nextZ = v->nextZ;
        }
        if (v->nextZ) {
            v->nextZ->prevZ = v->prevZ;
        }
        v->prevZ = nullptr;
        v->nextZ = nullptr;
    }

    // Links the vertices of the polygon through `start` in z-order.
    void _sortByZ(Vertex *start)
    {
        _byZ.clear();
        Vertex *p = start;
        do {
            p->z = _grid.code(p->x, p->y);
            _byZ.push_back(p);
            p = p->next;
        } while (p != start);
        std::sort(_byZ.begin(), _byZ.end(), [](const Vertex *a, const Vertex *b) { return a->z < b->z; });
        for (size_t i = 0; i < _byZ.size(); ++i) {
            _byZ[i]->prevZ = (i > 0) ? _byZ[i - 1] : nullptr;
            _byZ[i]->nextZ = (i + 1 < _byZ.size()) ? _byZ[i + 1] : nullptr;
        }
    }

    static Vertex *_filter(Vertex *start, Vertex *end = nullptr)
    {
        if (!start) {
            return start;
        }
        if (!end) {
            end = start;
        }
        Vertex *p = start;
        bool again = false;
        do {
            again = false;
            if (samePosition(p, p->next) || (turn(p->prev, p, p->next) == 0.0)) {
                _remove(p);
                p = end = p->prev;
                if (p == p->next) {
                    break;
                }
                again = true;
            } else {
                p = p->next;
            }
        } while (again || (p != end));
        return end;
    }

    static Vertex *_leftmost(Vertex *start)
    {
        Vertex *p = start;
        Vertex *best = start;
        do {
            if ((p->x < best->x) || ((p->x == best->x) && (p->y < best->y))) {
                best = p;
            }
            p = p->next;
        } while (p != start);
        return best;
    }

    // An ear: a convex corner whose triangle holds no reflex or flat corner of the polygon.
    bool _isEar(const Vertex *ear) const
    {
        const Vertex *a = ear->prev;
        const Vertex *b = ear;
        const Vertex *c = ear->next;
        if (turn(a, b, c) >= 0.0) {
            return false; // reflex or flat
        }
        const auto blocks = [a, b, c, this](const Vertex *p) {
            ++_work.earTestSteps;
            if (samePosition(p, a)) {
                return entersCorner(p, b, c);
            }
            if (samePosition(p, b)) {
                return entersCorner(p, c, a);
            }
            if (samePosition(p, c)) {
                return entersCorner(p, a, b);
            }
            return inTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) && (turn(p->prev, p, p->next) >= 0.0);
        };
        if (!_hashed) {
            for (const Vertex *p = c->next; p != a; p = p->next) {
                if (blocks(p)) {
                    return false;
                }
            }
            return true;
        }
        // Only vertices whose codes lie between those of the triangle's box corners can be in it.
        const uint32_t minZ = _grid.code(std::min({a->x, b->x, c->x}), std::min({a->y, b->y, c->y}));
        const uint32_t maxZ = _grid.code(std::max({a->x, b->x, c->x}), std::max({a->y, b->y, c->y}));
        for (const Vertex *p = ear->prevZ; p && (p->z >= minZ); p = p->prevZ) {
            if ((p != a) && (p != c) && blocks(p)) {
                return false;
            }
        }
        for (const Vertex *p = ear->nextZ; p && (p->z <= maxZ); p = p->nextZ) {
            if ((p != a) && (p != c) && blocks(p)) {
                return false;
            }
        }
        return true;
    }

    // The diagonal ab runs inside the polygon near a.
    static bool _locallyInside(const Vertex *a, const Vertex *b)
    {
        return (turn(a->prev, a, a->next) < 0.0) ? ((turn(a, b, a->next) >= 0.0) && (turn(a, a->prev, b) >= 0.0))
                                                  : ((turn(a, b, a->prev) < 0.0) || (turn(a, a->next, b) < 0.0));
    }

    bool _middleInside(const Vertex *a, const Vertex *b) const
    {
        const Vertex *p = a;
        bool inside = false;
        const double px = (a->x + b->x) / 2.0;
        const double py = (a->y + b->y) / 2.0;
        do {
            ++_work.diagonalTestSteps;
            if (((p->y > py) != (p->next->y > py)) && (p->next->y != p->y)
                && (px < (p->next->x - p->x) * (py - p->y) / (p->next->y - p->y) + p->x)) {
                inside = !inside;
            }
            p = p->next;
        } while (p != a);
        return inside;
    }

    bool _crossesPolygon(const Vertex *a, const Vertex *b) const
    {
        const Vertex *p = a;
        do {
            ++_work.diagonalTestSteps;
            if ((p->index != a->index) && (p->next->index != a->index) && (p->index != b->index)
                && (p->next->index != b->index) && segmentsIntersect(p, p->next, a, b)) {
                return true;
            }
            p = p->next;
        } while (p != a);
        return false;
    }

    bool _isValidDiagonal(const Vertex *a, const Vertex *b) const
    {
        if ((a->next->index == b->index) || (a->prev->index == b->index)) {
            return false;
        }
        // The tests of the corners at both ends first: they cost nothing beside the walks over
        // the whole polygon, and turn most candidates down.
        const bool touching = samePosition(a, b) && (turn(a->prev, a, a->next) > 0.0) && (turn(b->prev, b, b->next) > 0.0);
        const bool seenFromBothEnds = _locallyInside(a, b) && _locallyInside(b, a)
            && ((turn(a->prev, a, b->prev) != 0.0) || (turn(a, b->prev, b) != 0.0));
        if ((!touching && !seenFromBothEnds) || _crossesPolygon(a, b)) {
            return false;
        }
        return touching || _middleInside(a, b);
    }

    // Cuts the polygon along ab into two: returns the copy of b in the second polygon.
    Vertex *_split(Vertex *a, Vertex *b)
    {
        _vertices.push_back(Vertex{a->index, a->x, a->y, nullptr, nullptr});
        Vertex *a2 = &_vertices.back();
        _vertices.push_back(Vertex{b->index, b->x, b->y, nullptr, nullptr});
        Vertex *b2 = &_vertices.back();
        Vertex *an = a->next;
        Vertex *bp = b->prev;
        a->next = b;
        b->prev = a;
        a2->next = an;
        an->prev = a2;
        b2->next = a2;
        a2->prev = b2;
        bp->next = b2;
        b2->prev = bp;
        return b2;
    }

    // The outline vertex that the hole's leftmost vertex can see: cast a ray to the left, take
    // the nearest edge it meets, then prefer a reflex vertex inside the triangle so formed with
    // the smallest angle to the ray.
    static Vertex *_findBridge(const Vertex *hole, Vertex *outline)
    {
        Vertex *p = outline;
        const double hx = hole->x;
        const double hy = hole->y;
        double qx = -std::numeric_limits<double>::infinity();
        Vertex *m = nullptr;
        do {
            if ((hy <= p->y) && (hy >= p->next->y) && (p->next->y != p->y)) {
                const double x = p->x + (hy - p->y) * (p->next->x - p->x) / (p->next->y - p->y);
                if ((x <= hx) && (x > qx)) {
                    qx = x;
                    m = (p->x < p->next->x) ? p : p->next;
                    if (x == hx) {
                        return m; // the hole touches the outline here
                    }
                }
            }
            p = p->next;
        } while (p != outline);
        if (!m) {
            return nullptr;
        }

        const Vertex *stop = m;
        const double mx = m->x;
        const double my = m->y;
        double bestTan = std::numeric_limits<double>::infinity();
        p = m;
        do {
            if ((hx >= p->x) && (p->x >= mx) && (hx != p->x)
                && inTriangle((hy < my) ? hx : qx, hy, mx, my, (hy < my) ? qx : hx, hy, p->x, p->y)) {
                const double tan = std::abs(hy - p->y) / (hx - p->x);
                if (_locallyInside(p, hole) && ((tan < bestTan) || ((tan == bestTan) && (p->x > m->x)))) {
                    m = p;
                    bestTan = tan;
                }
            }
            p = p->next;
        } while (p != stop);
        return m;
    }

    Vertex *_bridgeHole(Vertex *hole, Vertex *outline)
    {
        Vertex *bridge = _findBridge(hole, outline);
        if (!bridge) {
            return outline; // a hole outside the outline is left out
        }
        Vertex *bridgeReverse = _split(bridge, hole);
        _filter(bridgeReverse, bridgeReverse->next);
        return _filter(bridge, bridge->next);
    }

    Vertex *_cureLocalIntersections(Vertex *start)
    {
        if (!start) {
            return start;
        }
        Vertex *p = start;
        do {
            Vertex *a = p->prev;
            Vertex *b = p->next->next;
            if (!samePosition(a, b) && segmentsIntersect(a, p, p->next, b) && _locallyInside(a, b) && _locallyInside(b, a)) {
                _out << a->index << p->index << b->index;
                _remove(p);
                _remove(p->next);
                p = start = b;
            }
            p = p->next;
        } while (p != start);
        return _filter(p);
    }

    void _splitAndClip(Vertex *start)
    {
        Vertex *a = start;
        do {
            for (Vertex *b = a->next->next; b != a->prev; b = b->next) {
                if ((a->index != b->index) && _isValidDiagonal(a, b)) {
                    Vertex *c = _split(a, b);
                    a = _filter(a, a->next);
                    c = _filter(c, c->next);
                    clipEars(a);
                    clipEars(c);
                    return;
                }
            }
            a = a->next;
        } while (a != start);
    }

    QList<uint32_t> &_out;
    Work &_work;
    std::deque<Vertex> _vertices; // stable addresses while vertices are added
    std::vector<Vertex *> _byZ;
    ZOrderGrid _grid;
    bool _hashed = false;
};

// Polygons of up to this many points are walked whole for each ear test.
constexpr size_t kWalkedPolygonSize = 80;

std::atomic<CallObserver> callObserver{nullptr};

} // namespace

void setCallObserver(CallObserver observer)
{
    callObserver.store(observer);
}

QList<uint32_t> triangulate(const QList<QList<QVector2D>> &rings, Work *work)
{
    if (const CallObserver observer = callObserver.load()) {
        observer();
    }
    Work ownWork;
    Work &counted = work ? *work : ownWork;
    counted = Work{};
    QList<uint32_t> indices;
    if (rings.isEmpty() || (rings.constFirst().size() < 3)) {
        return indices;
    }
    std::vector<Ring> outlines;
    std::vector<Ring> holes;
    uint32_t firstIndex = 0;
    for (qsizetype r = 0; r < rings.size(); ++r) {
        Ring ring;
        ring.reserve(size_t(rings.at(r).size()));
        for (const QVector2D &p : rings.at(r)) {
            ring.push_back(RingPoint{firstIndex++, double(p.x()), double(p.y())});
        }
        for (Ring &lobe : splitAtRepeatedPositions(std::move(ring))) {
            (r == 0 ? outlines : holes).push_back(std::move(lobe));
        }
    }
    if (outlines.empty()) {
        return indices;
    }

    // Each hole goes with the outline lobe it lies in: the first of its points that is not a
    // corner of a lobe decides.
    std::vector<std::vector<const Ring *>> holesOf(outlines.size());
    if (outlines.size() == 1) {
        for (const Ring &hole : holes) {
            holesOf[0].push_back(&hole);
        }
    } else {
        std::unordered_set<uint64_t> corners;
        for (const Ring &outline : outlines) {
            for (const RingPoint &p : outline) {
                corners.insert(positionKey(p));
            }
        }
        for (const Ring &hole : holes) {
            const auto free = std::find_if(hole.begin(), hole.end(), [&corners](const RingPoint &p) { return !corners.count(positionKey(p)); });
            const RingPoint &probe = (free != hole.end()) ? *free : hole.front();
            for (size_t o = 0; o < outlines.size(); ++o) {
                if (contains(outlines[o], probe.x, probe.y)) {
                    holesOf[o].push_back(&hole);
                    break;
                }
            }
        }
    }

    for (size_t o = 0; o < outlines.size(); ++o) {
        Triangulation triangulation(indices, counted);
        Vertex *outline = triangulation.linkRing(outlines[o], true);
        if (!outline || (outline->next == outline->prev)) {
            continue;
        }
        size_t points = outlines[o].size();
        QList<Vertex *> linkedHoles;
        for (const Ring *hole : holesOf[o]) {
            points += hole->size();
            Vertex *linked = triangulation.linkRing(*hole, false);
            if (linked && (linked != linked->next)) {
                linkedHoles.append(linked);
            }
        }
        if (!linkedHoles.isEmpty()) {
            outline = triangulation.bridgeHoles(outline, linkedHoles);
        }
        if (points > kWalkedPolygonSize) {
            double minX = std::numeric_limits<double>::infinity();
            double minY = minX;
            double maxX = -minX;
            double maxY = -minX;
            for (const RingPoint &p : outlines[o]) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
            triangulation.useGrid(ZOrderGrid(minX, minY, std::max(maxX - minX, maxY - minY)));
        }
        triangulation.clipEars(outline);
    }
    return indices;
}

} // namespace PolygonTriangulator
