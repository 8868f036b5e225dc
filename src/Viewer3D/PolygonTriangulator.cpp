/*
 * Triangulates a polygon with holes by ear clipping. triangulate() links each ring into a circular
 * list, the outline counter-clockwise and the holes clockwise, then joins the holes to the outline
 * by bridges so that one ring is left, and cuts triangles off it until two vertices remain. The
 * result holds three indices per triangle, counted through the points of all rings in order.
 * Vertices live in one container until the end: removal only unlinks them, so pointers to them
 * stay valid.
 */
#include "PolygonTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <deque>

namespace PolygonTriangulator {

namespace {

// A vertex of the working polygon: a circular doubly linked list whose nodes are cut away as
// ears are clipped. Bridging a hole copies two vertices, so an index may appear twice.
struct Vertex
{
    // Copies made by a split keep this number, so comparing indices treats them as the same input
    // point.
    uint32_t index = 0;
    double x = 0.0;
    double y = 0.0;
    Vertex *prev = nullptr;
    Vertex *next = nullptr;
};

// Twice the signed area of the triangle, negative for a counter-clockwise (left) turn p->q->r.
double turn(const Vertex *p, const Vertex *q, const Vertex *r)
{
    // For p (0,0), q (1,0), r (1,1) this gives 0 * 0 - 1 * 1 = -1, a left turn.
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
    // The ends of each segment lie on different sides of the other. An end exactly on the line has
    // sign 0, which also differs from 1 and -1, so touching counts as meeting.
    if ((o1 != o2) && (o3 != o4)) {
        return true;
    }
    // Collinear points count only if they fall within the other segment's extent.
    return ((o1 == 0) && onSegment(p1, p2, q1)) || ((o2 == 0) && onSegment(p1, q2, q1))
        || ((o3 == 0) && onSegment(p2, p1, q2)) || ((o4 == 0) && onSegment(p2, q1, q2));
}

// Owns the working vertices and appends to the caller's index list, which must outlive it. Rings
// are linked first, then holes bridged, then ears clipped.
class Triangulation
{
public:
    explicit Triangulation(QList<uint32_t> &out) : _out(out) {}

    // Links a ring in the wanted orientation; returns its last vertex, or null for an empty ring.
    Vertex *linkRing(const QList<QVector2D> &ring, uint32_t firstIndex, bool counterClockwise)
    {
        double area = 0.0;
        for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            // Sums to twice the signed area: (0,0), (1,0), (1,1) gives 1. Converting to double
            // first keeps the differences free of float rounding.
            area += (double(ring[j].x()) - ring[i].x()) * (double(ring[i].y()) + ring[j].y());
        }
        // area > 0: the ring runs counter-clockwise.
        Vertex *last = nullptr;
        const bool forward = (area > 0.0) == counterClockwise;
        for (qsizetype k = 0; k < ring.size(); ++k) {
            // Walking backwards reverses the orientation, while the stored index still names the
            // point's place in the input.
            const qsizetype i = forward ? k : (ring.size() - 1 - k);
            last = _insert(firstIndex + uint32_t(i), ring[i].x(), ring[i].y(), last);
        }
        // A ring closed by repeating its first point would hold a zero-length edge, so the repeat
        // is dropped.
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
        // Bridges are sought to the left, so holes are merged from left to right: each can then
        // also connect to holes already merged into the outline.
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
        // Marks where the lap began; coming back to it without a cut means that no ear is left.
        Vertex *stop = ear;
        while (ear->prev != ear->next) {
            Vertex *prev = ear->prev;
            Vertex *next = ear->next;
            if (_isEar(ear)) {
                _out << prev->index << ear->index << next->index;
                _remove(ear);
                // Stepping past the next vertex spreads the cuts around the ring instead of
                // fanning them from one corner. The lap starts afresh because the cut may have
                // made new ears.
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
                    _splitAndClip(ear);
                }
                // The nested call has dealt with the rest of the ring and may have unlinked this
                // very vertex.
                break;
            }
        }
    }

    Vertex *filter(Vertex *start, Vertex *end = nullptr) { return _filter(start, end); }

private:
    // Inserts behind last and returns the new vertex, so passing the result back in builds the
    // ring in order, with last->next as its first point.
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

    // The removed vertex keeps its own links; callers rely on this to step on from it.
    static void _remove(Vertex *v)
    {
        v->next->prev = v->prev;
        v->prev->next = v->next;
    }

    // Drops vertices that repeat the next point or lie on a line with their neighbours, from start
    // up to end, or around the whole ring without an end. Returns a vertex that is still linked.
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
                // Steps back because the vertex before may have become flat through the removal;
                // the end moves along, as the old one may be the vertex just unlinked.
                p = end = p->prev;
                // A lone vertex equals its own neighbour and would be removed again for ever.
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

    bool _isEar(const Vertex *ear) const
    {
        const Vertex *a = ear->prev;
        const Vertex *b = ear;
        const Vertex *c = ear->next;
        if (turn(a, b, c) >= 0.0) {
            return false; // reflex or flat
        }
        for (const Vertex *p = c->next; p != a; p = p->next) {
            // Bridge copies at a corner's position lie on the triangle's border and would wrongly
            // block the ear.
            if (samePosition(p, a) || samePosition(p, b) || samePosition(p, c)) {
                continue;
            }
            // Testing reflex and flat vertices is enough: if the ring reaches into the triangle,
            // at least one of those lies in it.
            if (inTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) && (turn(p->prev, p, p->next) >= 0.0)) {
                return false;
            }
        }
        return true;
    }

    // The diagonal ab runs inside the polygon near a.
    static bool _locallyInside(const Vertex *a, const Vertex *b)
    {
        // At a convex corner b must lie between both edges, so both tests are needed; at a reflex
        // corner it is enough to be on the inner side of one edge.
        return (turn(a->prev, a, a->next) < 0.0) ? ((turn(a, b, a->next) >= 0.0) && (turn(a, a->prev, b) >= 0.0))
                                                  : ((turn(a, b, a->prev) < 0.0) || (turn(a, a->next, b) < 0.0));
    }

    static bool _middleInside(const Vertex *a, const Vertex *b)
    {
        const Vertex *p = a;
        bool inside = false;
        const double px = (a->x + b->x) / 2.0;
        const double py = (a->y + b->y) / 2.0;
        do {
            // Even-odd test with a ray to the right of the midpoint. Comparing with > on both ends
            // counts a vertex at the ray's height once, not twice.
            if (((p->y > py) != (p->next->y > py)) && (p->next->y != p->y)
                && (px < (p->next->x - p->x) * (py - p->y) / (p->next->y - p->y) + p->x)) {
                inside = !inside;
            }
            p = p->next;
        } while (p != a);
        return inside;
    }

    static bool _crossesPolygon(const Vertex *a, const Vertex *b)
    {
        const Vertex *p = a;
        do {
            // Edges that end at a or b touch the diagonal anyway and are skipped, by index so that
            // bridge copies are covered as well.
            if ((p->index != a->index) && (p->next->index != a->index) && (p->index != b->index)
                && (p->next->index != b->index) && segmentsIntersect(p, p->next, a, b)) {
                return true;
            }
            p = p->next;
        } while (p != a);
        return false;
    }

    static bool _isValidDiagonal(const Vertex *a, const Vertex *b)
    {
        if ((a->next->index == b->index) || (a->prev->index == b->index) || _crossesPolygon(a, b)) {
            return false;
        }
        // The last condition refuses a cut where a->prev, a, b->prev and b lie on one line.
        const bool visible = _locallyInside(a, b) && _locallyInside(b, a) && _middleInside(a, b)
            && ((turn(a->prev, a, b->prev) != 0.0) || (turn(a, b->prev, b) != 0.0));
        // Two reflex vertices at the same point may be split by a diagonal of zero length, which
        // separates a ring that touches itself.
        const bool touching = samePosition(a, b) && (turn(a->prev, a, a->next) > 0.0) && (turn(b->prev, b, b->next) > 0.0);
        return visible || touching;
    }

    // Cuts the polygon along ab into two: returns the copy of b in the second polygon.
    Vertex *_split(Vertex *a, Vertex *b)
    {
        // Splitting the ring 0 1 2 3 at 0 and 2 leaves 0 2 3 with the originals and 2 0 1 with the
        // copies. If a and b belong to different rings, the same relinking joins them into one.
        _vertices.push_back(Vertex{a->index, a->x, a->y, nullptr, nullptr});
        Vertex *a2 = &_vertices.back();
        _vertices.push_back(Vertex{b->index, b->x, b->y, nullptr, nullptr});
        Vertex *b2 = &_vertices.back();
        // Both neighbours are read before the links below overwrite them.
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
            // Only edges running downwards count: on a counter-clockwise outline these have the
            // inside to their right, where the hole is. Level edges would divide by zero.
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

        // m changes during the walk, so the end of the lap is kept separately.
        const Vertex *stop = m;
        const double mx = m->x;
        const double my = m->y;
        double bestTan = std::numeric_limits<double>::infinity();
        p = m;
        do {
            // Candidates lie between m and the hole; excluding hx itself keeps the division below
            // defined. The corners swap with the side m is on so that the triangle stays
            // counter-clockwise.
            if ((hx >= p->x) && (p->x >= mx) && (hx != p->x)
                && inTriangle((hy < my) ? hx : qx, hy, mx, my, (hy < my) ? qx : hx, hy, p->x, p->y)) {
                const double tan = std::abs(hy - p->y) / (hx - p->x);
                // Among equal angles the vertex further right wins, being nearer to the hole.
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
        // The two rings become one: the walk enters the hole at the bridge, goes around it and
        // returns through the copies.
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
            // Looks for edges a-p and p->next-b that cross. The triangle a, p, b is written and
            // both middle vertices go, so a is followed directly by b.
            if (!samePosition(a, b) && segmentsIntersect(a, p, p->next, b) && _locallyInside(a, b) && _locallyInside(b, a)) {
                _out << a->index << p->index << b->index;
                _remove(p);
                _remove(p->next);
                // The old start may be one of the removed vertices, so the lap begins again at b.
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
            // Starts two places on and stops before a->prev, so direct neighbours are not paired.
            for (Vertex *b = a->next->next; b != a->prev; b = b->next) {
                if ((a->index != b->index) && _isValidDiagonal(a, b)) {
                    Vertex *c = _split(a, b);
                    a = _filter(a, a->next);
                    c = _filter(c, c->next);
                    // Each half starts again at stage 0 with all repairs available. If no pair is
                    // valid, the rest of the ring gives no triangles.
                    clipEars(a);
                    clipEars(c);
                    return;
                }
            }
            a = a->next;
        } while (a != start);
    }

    QList<uint32_t> &_out;
    std::deque<Vertex> _vertices; // stable addresses while vertices are added
};

} // namespace

QList<uint32_t> triangulate(const QList<QList<QVector2D>> &rings)
{
    QList<uint32_t> indices;
    if (rings.isEmpty() || (rings.constFirst().size() < 3)) {
        return indices;
    }
    Triangulation triangulation(indices);
    Vertex *outline = triangulation.linkRing(rings.constFirst(), 0, true);
    // Dropping a repeated closing point can leave just two vertices, which enclose nothing.
    if (!outline || (outline->next == outline->prev)) {
        return indices;
    }
    uint32_t firstIndex = uint32_t(rings.constFirst().size());
    QList<Vertex *> holes;
    for (qsizetype r = 1; r < rings.size(); ++r) {
        Vertex *hole = triangulation.linkRing(rings.at(r), firstIndex, false);
        // Advances for skipped rings too, so later indices still match the input. With an outline
        // of 4 points and a hole of 3, the next hole starts at 7.
        firstIndex += uint32_t(rings.at(r).size());
        if (hole && (hole != hole->next)) {
            holes.append(hole);
        }
    }
    if (!holes.isEmpty()) {
        outline = triangulation.bridgeHoles(outline, holes);
    }
    triangulation.clipEars(outline);
    return indices;
}

} // namespace PolygonTriangulator
