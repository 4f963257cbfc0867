/*
 * Builds the demo forum's fixed content in memory as one SeedContent value; no database or clock
 * is touched here. Times are ages in minutes before the moment of seeding, so the content itself
 * is the same whenever it is built. seedContent() runs buildContent() on the first call, which
 * writes the plain tables inline and gathers threads from three builders: hand-written ones, the
 * long steam box thread and generated filler. All three go through thread(), which turns an
 * ordered list of posts into posts with ages. Rows refer to each other by bare numeric ids that
 * nothing here checks, so users, forums, threads and polls must be kept in step by hand.
 */
#include "tools/demo-forum/detail/SeedContent.h"

#include <cstdint>

namespace zd::demo {

namespace {

// The values are the user ids that the rest of the content refers to, counting up from Marlow = 1
// to Fennimore = 8. The enum is unscoped so that the names convert to int inside the braced rows
// below. Inserting a name in the middle renumbers those after it; add new ones at the end to keep
// existing ids.
enum User { Marlow = 1, Odette, Juniper, Tomasz, Reeve, Quill, Demo, Fennimore };

// The unit of age throughout is the minute, so an hour is 60 and a day 1440. A bare number in an
// age column, such as the 50 on one of the private messages, is minutes too.
constexpr int Hour = 60;
constexpr int Day = 24 * Hour;

// A post before it has an age: who wrote it and what it says. thread() adds the age from the
// post's position in the list, so the order of the lines is the order of posting.
struct Line {
    int user;
    std::string body;
};

// Spreads the posts of a thread evenly between two ages.
SeedThread thread(int id, int forum, std::string title, std::string prefix, bool sticky, int startMinutesAgo,
                  int endMinutesAgo, std::vector<Line> lines) {
    // The posts start out empty and are filled in the loop. An empty list of lines is accepted and
    // gives a thread with no posts.
    SeedThread result{id, forum, std::move(title), std::move(prefix), sticky, {}};
    // Kept as a signed int so that the age arithmetic below is signed throughout; mixing in size_t
    // would make it unsigned.
    int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
        // A single post takes the start age, which also avoids dividing by count - 1 = 0.
        // Otherwise the first post gets the start age and the last exactly the end age.
        // Multiplying before dividing keeps the steps even. For 20 days down to 1 day over 6
        // posts: 28800 - 27360 * i / 5 gives 28800, 23328, 17856, 12384, 6912 and 1440.
        int age = count == 1 ? startMinutesAgo
                             : startMinutesAgo - (startMinutesAgo - endMinutesAgo) * i / (count - 1);
        // The lines were passed by value, so each body can be moved out; the entry is not read
        // again afterwards.
        result.posts.push_back({lines[i].user, age, std::move(lines[i].body)});
    }
    return result;
}

// The number becomes the file name, so photo(11) ends in /images/photo/11.png. The {origin} marker
// stays in the text literally, since the address of the running server isn't known here.
std::string photo(int seed) { return "[img]{origin}/images/photo/" + std::to_string(seed) + ".png[/img]"; }

// A small deterministic generator, so every seed has the same filler posts.
class Dice {
public:
    // The multiply and add spread neighbouring seeds far apart and wrap modulo 2^32, which is well
    // defined for unsigned values: seed 1000 starts at 2800407841. The state must not be 0,
    // because the shifts and xors in roll() would then give 0 forever. The seeds used here, 1000
    // to 1021, all start non-zero.
    explicit Dice(std::uint32_t seed) : state_(seed * 2654435761U + 0x9e3779b9U) {}
    // Returns 0 to sides - 1 and advances the state, so a result depends on how many rolls came
    // before it. Adding or removing a roll shifts all later ones from the same Dice. The argument
    // must be positive: 0 would divide by zero.
    int roll(int sides) {
        // A 32-bit xorshift step. The three shifts belong together in this order; each can be
        // undone, so a non-zero state stays non-zero.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The remainder is taken unsigned. As a signed int, a state with its top bit set would be
        // negative and could give a negative index to pick().
        return static_cast<int>(state_ % static_cast<std::uint32_t>(sides));
    }
    // Returns a reference into the list rather than a copy, so the list must outlive the result.
    // It must also be non-empty, since an empty one would mean roll(0). The lists used in this
    // code are static and filled, which meets both conditions.
    template <typename T> const T& pick(const std::vector<T>& from) { return from[roll(static_cast<int>(from.size()))]; }

private:
    std::uint32_t state_;
};

// Puts a post together from an opener, one or two middle sentences and a closer, using four or
// five rolls of the caller's dice. Since the dice are shared with the caller, the number of rolls
// made here affects who writes the next post and what it says.
std::string fillerPost(Dice& dice) {
    // A roll is reduced by the length of the list, so adding or removing an entry in any of these
    // three lists changes the sentences chosen in existing filler posts. Rewording an entry
    // changes only that sentence.
    static const std::vector<std::string> openers = {
        "I've been going back and forth on this for a while.",
        "Good question, and one I asked myself last winter.",
        "Short answer: it depends on the wood.",
        "Here's what worked for me after a few false starts.",
        "I'll probably be the odd one out here.",
        "Not an expert, but I have made every mistake at least once.",
        "My grandfather had a rule for this, and it still holds.",
        "Funny you should ask, I was doing exactly this yesterday.",
    };
    static const std::vector<std::string> middles = {
        "Take a test piece from the same board before you commit the good stuff.",
        "Slow down at the end of the cut and let the tool do the work.",
        "Check for square after every step, not just at the end.",
        "Keep the shop at a steady temperature if you can; the wood notices.",
        "A sharp edge fixes more problems than any jig I own.",
        "Write the measurements on the wall so you stop hunting for the scrap of paper.",
        "Even clamp pressure matters more than a lot of clamp pressure.",
        "Leave it a day before you judge it. Fresh work always looks worse than it is.",
        "A cheap tool tuned well beats an expensive one used straight out of the box.",
        "Mark the face side and edge first thing, and measure only from those.",
    };
    static const std::vector<std::string> closers = {
        "Hope that helps.", "Post a photo when it's done!", "Let us know how it goes :)", "Happy making.",
        "That's my two pennies.", "Others will have better ideas, I'm sure.", "", "Good luck with it ;)",
    };
    std::string body = dice.pick(openers) + " " + dice.pick(middles);
    // roll(2) gives 0 or 1, so about half of the posts get a second paragraph. It is drawn
    // independently of the first and takes one more roll only when it is added.
    if (dice.roll(2)) body += "\n\n" + dice.pick(middles);
    const std::string& closer = dice.pick(closers);
    // The separator is added together with the closer, so a post that draws an empty closer
    // doesn't end in blank lines.
    if (!closer.empty()) body += "\n\n" + closer;
    return body;
}

// Makes one ordinary Woodworking thread per title, with generated authors and replies. The 22
// titles take ids 107 to 128. Only 129 is free after that: a 24th title would get 130, which is
// already the poll thread.
std::vector<SeedThread> woodworkingFiller() {
    static const std::vector<std::string> titles = {
        "Best glue for end grain?",
        "Bench height: elbow or wrist?",
        "Walnut offcuts, what would you make?",
        "Crosscut sled runners keep sticking",
        "Is a shoulder plane worth it?",
        "Dust collection on a budget",
        "Finally flattened my bench top",
        "Drawbore pins: steel or wood?",
        "First dovetails, be gentle",
        "Storing timber in a damp shed",
        "Spoon carving for beginners",
        "Router table fence ideas",
        "Riving chair legs from firewood",
        "Marking gauge recommendations",
        "Cupped panels after glue-up",
        "How do you sharpen a card scraper?",
        "Breadboard ends: pegs or slots?",
        "Oak or ash for a tool chest?",
        "Workshop lighting that doesn't buzz",
        "Weekend build: a step stool for the kids",
        "Mortise chisel or drill press?",
        "What's on your bench this week?",
    };
    // Authors are picked by position, so reordering this list, or changing its length, hands
    // existing filler posts to other members.
    static const std::vector<int> posters = {Juniper, Tomasz, Reeve, Quill, Fennimore, Odette, Marlow, Demo};
    std::vector<SeedThread> threads;
    for (size_t i = 0; i < titles.size(); ++i) {
        // Each thread has its own dice, seeded from its position. Appending a title therefore
        // leaves the earlier threads as they are, while inserting one in the middle gives the
        // later titles new ids, dates and posts.
        Dice dice(static_cast<std::uint32_t>(1000 + i));
        int id = 107 + static_cast<int>(i);
        // Older threads first; the last one is from this morning.
        int start = (40 - static_cast<int>(i)) * Day + dice.roll(12 * Hour);
        // roll(5) gives 0 to 4, so the last post comes 2 to 6 days after the first. Ages count
        // backwards from now, which is why the later post has the smaller number.
        int end = start - (2 + dice.roll(5)) * Day;
        // Keeps the last post at least three hours old. An age below 180 minutes, including a
        // negative one that would lie in the future, is replaced by 180 to 239.
        if (end < 3 * Hour) end = 3 * Hour + dice.roll(Hour);
        std::vector<Line> lines;
        // Two to six posts, so a filler thread has at least one reply.
        int count = 2 + dice.roll(5);
        // The braces fix the order of the rolls: the author is drawn first, then the body. Plain
        // function arguments would leave that order to the compiler.
        for (int post = 0; post < count; ++post) lines.push_back({dice.pick(posters), fillerPost(dice)});
        // Forum 5 is Woodworking in the forum table. Filler has no prefix and isn't sticky.
        threads.push_back(thread(id, 5, titles[i], "", false, start, end, std::move(lines)));
    }
    return threads;
}

// The one long thread, with 38 posts, kept apart from the short ones. Between them the posts use
// bold, links, images, colours, spoilers, smilies and quotes, including two quotes in a row and
// one nested in another. Quotes refer to earlier posts, so keep the order when editing.
SeedThread steamBoxThread() {
    std::vector<Line> lines = {
        {Juniper,
         "I need to bend about thirty thin ribs for the canoe, and buying a steamer felt silly when the shed is full of "
         "scrap. So: a steam box from leftovers. Plan below, tell me where it will go wrong.\n\n"
         "[b]Box:[/b] 1.5 m long, made from exterior ply offcuts, screwed and glued.\n"
         "[b]Steam:[/b] an old wallpaper stripper.\n"
         "[b]Racks:[/b] dowels through the sides so the ribs don't sit in the condensate.\n\n" +
             photo(11)},
        {Reeve, "Looks sensible. Drill a small drain hole at the low end or you'll be boiling your ribs instead of steaming "
                "them :)"},
        {Tomasz, "Wallpaper strippers are brilliant for this. Mine ran for two hours straight without complaint. Watch the "
                 "hose though, some of them go soft when they get hot."},
        {Juniper, "[quote=reeve]Drill a small drain hole at the low end[/quote]\nGood call. I'll tilt the whole box a few "
                  "degrees as well so it actually drains."},
        {Odette, "One hour per inch of thickness is the old rule of thumb. For ribs that thin you might only need fifteen "
                 "minutes. Over-steamed wood goes mushy and crushes on the inside of the bend."},
        {Fennimore, "Put a thermometer through the lid. If it isn't near 100 degrees inside, you're only warming the wood, "
                    "and warm wood cracks just as well as cold wood."},
        {Juniper, "Box is built! Rough, but it holds steam.\n\n" + photo(12) +
                      "\n\nThe lid is held with two hinges from a broken cupboard. Very proud of my recycling."},
        {Quill, "This is great. What are the ribs, ash? I've only ever steamed oak."},
        {Juniper, "Ash, riven from a log a neighbour gave me. Straight grain matters more than species for this, I think."},
        {Marlow, "[quote=juniper]Straight grain matters more than species[/quote]\nAgreed. Runout is what snaps a bend. "
                 "Riven stock is ideal because the split follows the grain for you."},
        {Tomasz, "Do you have a bending form ready? The wood gives you maybe thirty seconds before it stiffens up again."},
        {Juniper, "Form is a half circle of stacked chipboard. Ugly, works. First test rib in ten minutes. Fingers crossed "
                  "8)"},
        {Juniper, "First rib: snapped. :(\n\nSecond rib: snapped.\n\nThird rib: perfect. I think the first two had a knot I "
                  "missed."},
        {Reeve, "Welcome to steam bending, where a third of everything breaks and nobody knows why ;)"},
        {Odette, "Use a compression strap on the outside of the bend. A strip of steel with end blocks, so the wood is "
                 "squeezed instead of stretched. It changes the odds a lot. There's a clear drawing in this "
                 "[url=https://example.org/notes/bending-strap]bending strap note[/url]."},
        {Juniper, "[quote=odette]Use a compression strap on the outside of the bend.[/quote]\nMade one from an old bed "
                  "frame slat. Eleven ribs in a row without a break! :D\n\n" +
                      photo(13)},
        {Fennimore, "Lovely curves. Leave them on the form overnight, they spring back a little when they come off warm."},
        {Quill, "Bookmarking this whole thread. How long did the stripper take to fill the box with steam?"},
        {Juniper, "About ten minutes from cold. I lost a lot through the lid gap until I added a strip of old towel as a "
                  "seal."},
        {Tomasz, "Old towel seal is a classic. You've reinvented half of boatbuilding from bin contents."},
        {Demo, "Just found this thread. The bed slat strap is a great idea, I have two in the garage.\n\nDid you soak the "
               "ash before steaming, or go straight in?"},
        {Juniper, "[quote=demo]Did you soak the ash before steaming?[/quote]\nStraight in. It was still fairly fresh. If "
                  "it had been air dried for a year, I would soak it overnight first."},
        {Marlow, "Moved a couple of off-topic replies about hose clamps into their own thread. Carry on!"},
        {Reeve, "Safety corner: the steam outlet gets hot enough to scald. Point it at the floor, away from where you "
                "stand."},
        {Juniper, "[quote=reeve]Point it at the floor[/quote]\n[quote=tomasz]Watch the hose though[/quote]\nBoth noted. "
                  "The hose now has a jubilee clip and a length of pipe lagging round it."},
        {Odette, "Nice. For anyone reading later, the summary so far:\n\n"
                 "1. Drain hole and a slight tilt.\n2. Thermometer in the lid.\n3. About an hour per inch.\n"
                 "4. Compression strap.\n5. Leave it on the form overnight."},
        {Quill, "Tried it this weekend with oak for a tray handle. Worked first time!\n\n" + photo(14)},
        {Juniper, "That handle is lovely! The colour of steamed oak always surprises me, it goes a shade darker."},
        {Fennimore, "[quote=juniper][quote=odette]About an hour per inch.[/quote]The colour of steamed oak always "
                    "surprises me[/quote]\nThe darkening is the tannins moving. Steam it longer and it gets darker "
                    "still, though it's not a substitute for fuming."},
        {Tomasz, "Quote of the month, three levels deep. Our quote boxes have never been so busy."},
        {Juniper, "Progress report: all thirty ribs bent, two spares. The box is going into the loft until the next "
                  "project.\n\n" +
                      photo(15)},
        {Reeve, "Great thread. Could a moderator sticky it or link it from the cheat sheet?"},
        {Odette, "Linked from the wood movement cheat sheet. Thanks, everyone."},
        {Demo, "Built my own from this thread. [color=#b71c1c]Warning:[/color] a wallpaper stripper on a kitchen "
               "extension lead trips the fuse when the kettle is on as well. Ask me how I know :P"},
        {Juniper, "Ha! Shed power is its own adventure. Glad it worked in the end."},
        {Quill, "[spoiler]I may have steamed a spoon blank too. It's now a very curved spoon.[/spoiler]"},
        {Tomasz, "A curved spoon is just a ladle with ambition."},
        {Juniper, "Canoe progress will go in Show and Tell. Thanks all, this was the most useful thread I've started."},
    };
    // Nine days down to two hours is 12960 to 120 minutes, so the 38 posts lie about 347 minutes
    // apart. Inserting a post moves the ones between the first and the last. Id 105 is used again
    // by the subscriptions and read marks in buildContent().
    return thread(105, 5, "Building a steam box from scrap", "", false, 9 * Day, 2 * Hour, std::move(lines));
}

// The short threads, written out in full. They use ids 101 to 104, 106 and 130 to 138; 105 belongs
// to the steam box thread and 107 onwards to the filler. A new thread needs an unused id and a
// forum that exists in the forum table.
std::vector<SeedThread> handWrittenThreads() {
    std::vector<SeedThread> threads;
    // Sticky, and spread over a long time: three posts from 400 down to 30 days put the middle one
    // at 215 days.
    threads.push_back(thread(
        101, 2, "Welcome to Harbourlight Makers", "", true, 400 * Day, 30 * Day,
        {{Marlow, "Welcome aboard! This is a forum for people who make things: wood, wire, food, fabric, whatever "
                  "keeps your hands busy.\n\nA few pointers:\n- Introduce yourself in [b]Introductions[/b].\n- "
                  "Photos are always welcome, especially of mistakes.\n- Be kind. Everyone here was a beginner once."},
         {Odette, "And if you can't find something, ask. Someone has usually asked before and someone else remembers "
                  "where :)"},
         {Quill, "Thanks for having me!"}}));
    threads.push_back(thread(
        102, 2, "Scheduled maintenance this Sunday", "", false, 6 * Day, 5 * Day,
        {{Marlow, "The forum will be read-only for about an hour on Sunday morning while we move to a new server. "
                  "Nothing you write will be lost; you just won't be able to post for a bit."},
         {Reeve, "Good luck with the move. Mind the cables."}}));
    threads.push_back(thread(
        103, 3, "Hello from a converted garage", "", false, 12 * Day, 11 * Day,
        {{Quill, "Hi all. I've just turned half of our garage into a workshop and I'm mostly making sawdust so far. "
                 "Interested in hand tools and small furniture.\n\n" + photo(21)},
         {Juniper, "Welcome! That's a tidy start. Wait until the sawdust reaches the car."},
         {Fennimore, "Insulate the door before winter, you will thank yourself."},
         {Quill, "Already on the list. The draught is legendary ;)"}}));
    threads.push_back(thread(
        104, 3, "Retired ship's electrician, say hi", "", false, 500 * Day, 498 * Day,
        {{Fennimore, "Forty years of wiring ships, now wiring valve radios and occasionally the kettle. Happy to help "
                     "with anything that has electrons in it."},
         {Tomasz, "Excellent, I have a radio question already. Will post in Electronics."},
         {Marlow, "Welcome! Glad to have you."}}));
    // The second sticky thread. Its last post mentions the steam box thread, so its age of 3 days
    // has to stay below that thread's 9 days.
    threads.push_back(thread(
        106, 5, "Wood movement cheat sheet", "", true, 200 * Day, 3 * Day,
        {{Odette, "Rules of thumb we keep repeating, collected in one place:\n\n"
                  "- Wood moves across the grain, hardly at all along it.\n"
                  "- Plain-sawn boards move roughly twice as much as quarter-sawn ones.\n"
                  "- Never glue a wide panel into a frame on all four sides.\n"
                  "- Breadboard ends: glue only the middle, peg the outside through slots.\n\n"
                  "See also the [url=https://example.org/notes/moisture]moisture content notes[/url]."},
         {Odette, "Added a link to the steam box thread for bending tips."}}));
    // The poll in buildContent() is attached to this thread by id 130 and repeats its title as the
    // question. Several replies name the choice that their author votes for there, so change the
    // two together.
    threads.push_back(thread(
        130, 6, "Which sharpening system do you actually use?", "", false, 20 * Day, 1 * Day,
        {{Reeve, "Every sharpening thread turns into a debate, so let's count instead. Vote in the poll and tell us "
                 "why."},
         {Juniper, "Water stones. Messy, fast, and I like the ritual."},
         {Tomasz, "Diamond plates. They stay flat, and I'm lazy about flattening."},
         {Fennimore, "Oil stones my father left me. They work, so they stay."},
         {Quill, "Abrasive paper on a piece of glass while I work out what I like. Cheap way in!"},
         {Marlow, "The honest answer for most of us is 'whatever is nearest' :D"}}));
    threads.push_back(thread(
        131, 6, "Restoring a rusty block plane", "", false, 15 * Day, 4 * Day,
        {{Tomasz, "Found this at a car boot sale for the price of a coffee. Rusty, but nothing cracked.\n\n" + photo(31)},
         {Reeve, "Soak it in vinegar overnight, scrub, then dry it fast and oil it. Don't leave it in too long or the "
                 "vinegar starts on the good metal."},
         {Tomasz, "Day two: rust gone, sole flattened on sandpaper.\n\n" + photo(32)},
         {Odette, "That came up well! Check the mouth isn't chipped before you sharpen the iron."},
         {Tomasz, "Mouth is fine. It takes lovely thin shavings now :)\n\n" + photo(33)}}));
    threads.push_back(thread(
        132, 7, "Shellac flakes: how old is too old?", "", false, 30 * Day, 25 * Day,
        {{Fennimore, "Found a jar of shellac flakes from, I think, the last century. Still usable?"},
         {Odette, "Flakes keep for years if they're dry. Mix a small batch and put a drop on glass. If it dries hard "
                  "overnight, it's fine. If it stays tacky, it's done."},
         {Fennimore, "[quote=odette]If it stays tacky, it's done.[/quote]\nDried hard by the morning. A century-old "
                     "finish lives on."},
         {Reeve, "Mixed shellac is the one that goes off, not the flakes. Date your jars!"}}));
    threads.push_back(thread(
        133, 8, "First valve radio: hum at 100 Hz", "", false, 8 * Day, 1 * Day,
        {{Tomasz, "Restored an old mains radio. It plays, but there's a steady hum underneath everything. Louder with "
                  "the volume down, oddly."},
         {Fennimore, "Hum at twice the mains frequency is almost always the smoothing capacitors. They dry out after "
                     "sixty years. Replace them before anything else, and discharge them before you touch anything."},
         {Tomasz, "[quote=fennimore]Replace them before anything else[/quote]\nNew capacitors ordered. I'll report "
                  "back."},
         {Reeve, "And check the grounding of the volume control while you're in there."},
         {Tomasz, "New caps fitted. Hum completely gone! Sounds wonderful.\n\n" + photo(41)},
         {Fennimore, "Lovely. Now you're stuck with this hobby forever ;)"}}));
    // The only thread with a prefix, and so the one that shows how a prefix looks.
    threads.push_back(thread(
        134, 8, "Cheap soldering station worth it?", "Question", false, 3 * Day, 2 * Day,
        {{Quill, "Is a cheap temperature-controlled station better than a plain iron from the hardware shop?"},
         {Tomasz, "Yes. Temperature control is the one feature that really matters. The cheap ones are fine."},
         {Fennimore, "Buy a few spare tips at the same time. That's where cheap stations save their money."}}));
    threads.push_back(thread(
        135, 9, "Cedar strip canoe: month four", "", false, 5 * Day, 5 * Hour,
        {{Juniper, "The hull is stripped and the outside is faired. Fibreglass next, once the shed is warm enough.\n\n" +
                       photo(51) + "\n" + photo(52)},
         {Odette, "That's beautiful. The strip pattern along the sheer line is lovely."},
         {Reeve, "Month four and already this far. What's the total length?"},
         {Juniper, "Just under five metres. It's taking up the whole shed, my bikes live outside now :("},
         {Demo, "Incredible work. The steam box thread was worth every rib!"}}));
    // Three posts from 4 days to 20 hours ago fall at 5760, 3480 and 1200 minutes. Odette's
    // private message about this clock is 19 hours old, just after the last reply.
    threads.push_back(thread(
        136, 9, "A clock made from offcuts", "", false, 4 * Day, 20 * Hour,
        {{Demo, "My first finished project: a wall clock from walnut and maple offcuts. The movement came from a "
                "charity shop clock.\n\n" + photo(61)},
         {Marlow, "That's a lovely first project! Finished with oil?"},
         {Demo, "[quote=marlow]Finished with oil?[/quote]\nThree coats of oil and some wax. Thanks!"}}));
    // Its last post is one hour old, the newest in all the threads. The five posts fall at 14400,
    // 10815, 7230, 3645 and 60 minutes.
    threads.push_back(thread(
        137, 11, "Sourdough starters named after tools", "", false, 10 * Day, 1 * Hour,
        {{Odette, "Mine is called Jack Plane. He is seven years old and smells faintly of apples."},
         {Juniper, "Ours is Spokeshave. It's fed more regularly than the cat :D"},
         {Quill, "I've just started one. Suggestions for a name?"},
         {Tomasz, "Holdfast. It will grip the jar and never let go ;)"},
         {Quill, "Holdfast it is! First loaf at the weekend :)"}}));
    // Placed in forum 12, the password-protected Back Room, so that forum has something to show
    // once it is opened.
    threads.push_back(thread(
        138, 12, "Spring moderation rota", "", false, 7 * Day, 6 * Day,
        {{Marlow, "Rota for the next three months is in the shared notes. Shout if a week doesn't suit you."},
         {Odette, "Can I swap the second week of April with anyone? Family visit."},
         {Marlow, "Swapped you with me. Thanks for the heads-up."}}));
    return threads;
}

// Fills each table of the content in turn. The tables don't read each other while being built, so
// their order here is free; what ties them together is the ids, which must match across tables.
SeedContent buildContent() {
    SeedContent content;
    // Each row starts with its enum value, which is the id that posts, votes and messages use. A
    // member added to the enum needs a row here as well.
    content.users = {
        {Marlow, "marlow", "Harbourmaster", 1400, "[i]Measure twice, post once.[/i]", true, 5},
        {Odette, "odette", "Deck Moderator", 900, "", true, 40},
        {Juniper, "juniper", "Senior Member", 700,
         "[color=#2e7d32]Currently building:[/color] a cedar strip canoe, very slowly", false, 3},
        {Tomasz, "tomasz", "Member", 420, "", false, 2 * Day},
        {Reeve, "reeve", "Member", 300, "Shop notes at [url=https://example.org/reeve]my notebook[/url]", false, 10},
        {Quill, "quill", "New Member", 12, "", false, Hour},
        {Demo, "demo", "Demo Account", 60, "Trying out Zendrel :)", false, 1},
        {Fennimore, "fennimore", "Member", 510, "", false, 3 * Day},
    };
    // The second number is the id of the forum above, or 0 at the top level, and each parent is
    // listed before its children. Hand Tools shows the full depth: 6 lies under 5, 5 under 4, and
    // 4 at the top. No thread is placed in the headings 1, 4 and 10, nor in 13, which carries a
    // link instead.
    content.forums = {
        {1, 0, "Harbour Office", "News from the people who keep the lights on.", true, "", false},
        {2, 1, "Announcements", "Site news, rule changes and scheduled maintenance.", false, "", false},
        {3, 1, "Introductions", "New here? Tell us what you make and what you want to learn.", false, "", false},
        {4, 0, "The Workshop", "Everything with sawdust, solder or glue.", true, "", false},
        {5, 4, "Woodworking", "Joinery, turning, carving and everything with sawdust.", false, "", false},
        {6, 5, "Hand Tools", "Planes, saws, chisels and the endless sharpening debate.", false, "", false},
        {7, 5, "Finishes and Glues", "Oils, shellac, lacquer, hide glue and the chemistry in between.", false, "", false},
        {8, 4, "Electronics and Radio", "Valves, solder, kits and the smell of flux.", false, "", false},
        {9, 4, "Show and Tell", "Finished something? Show us. Half finished counts too.", false, "", false},
        {10, 0, "Off the Clock", "When the tools are put away.", true, "", false},
        {11, 10, "The Galley", "Recipes and kitchen experiments from the workshop crowd.", false, "", false},
        {12, 10, "Back Room", "Moderators and helpers. Password required.", false, "", true},
        {13, 10, "Project Wiki", "Our shared notes, kept elsewhere.", false, "https://example.org/harbourlight-wiki", false},
    };
    // The threads end up in builder order, not sorted by id or age: 14 hand-written ones, then
    // 105, then the 22 fillers.
    content.threads = handWrittenThreads();
    content.threads.push_back(steamBoxThread());
    // The loop variable is a non-const reference so that each thread is really moved; with const
    // the move would quietly become a copy. The returned vector lives until the loop ends.
    for (SeedThread& filler : woodworkingFiller()) content.threads.push_back(std::move(filler));

    // Each row starts with the forum it belongs to and its author: Marlow's rules go in
    // Announcements, Odette's safety note in Woodworking.
    content.announcements = {
        {2, Marlow, 100 * Day, "House rules, short version",
         "1. Be kind.\n2. Show your work, mistakes included.\n3. No selling in the main forums; use a private message.\n"
         "4. Credit other people's designs.\n\nThat's it. Thanks for making this a good place."},
        {5, Odette, 60 * Day, "Safety first in the Workshop forums",
         "When you post a technique that can hurt someone (steam, blades, mains electricity), say so in your post. "
         "Beginners read everything here and copy it."},
    };
    // A vote pairs a member with the position of an option, counted from 0: Tomasz's 2 is diamond
    // plates, as he says in the thread. The result is 3 for water stones, 1 for oil stones, 2 for
    // diamond plates, 1 for abrasive paper and 0 for the service. Inserting an option in the
    // middle would shift the votes after it. Demo has no vote.
    content.polls = {
        {130, "Which sharpening system do you actually use?", false,
         {"Water stones", "Oil stones", "Diamond plates", "Abrasive paper on glass", "A sharpening service"},
         {{Marlow, 2}, {Odette, 0}, {Juniper, 0}, {Tomasz, 2}, {Reeve, 0}, {Quill, 3}, {Fennimore, 1}}},
    };
    // Each row gives the sender, a list of recipients and the age before the text. The list allows
    // one message to go to several members, as with Demo's question to Quill and Juniper. The last
    // message doesn't involve Demo at all.
    content.messages = {
        {Marlow, {Demo}, 59 * Day, "Welcome aboard",
         "Hi demo, welcome to Harbourlight Makers! If you have questions about the forum, just reply here.", false},
        {Odette, {Demo}, 19 * Hour, "Your clock post",
         "Lovely clock. Would you mind if we featured it on the front page next month?", false},
        {Juniper, {Demo}, 5 * Hour, "Steam box plans",
         "You asked about the strap. Here's a photo of mine with the end blocks:\n\n" + photo(71) +
             "\n\nThe blocks are oak, bolted through.",
         true},
        {Reeve, {Demo}, 50, "Spare chisels",
         "I have two spare bench chisels (12 mm and 19 mm) if you need them. Free to a good home :)", true},
        {Demo, {Tomasz}, 3 * Day, "Radio schematic",
         "Do you still have the schematic for your radio? A friend has the same model.", false},
        {Demo, {Quill, Juniper}, 2 * Day, "Garage heating",
         "What do you both use to heat the workshop in winter? Mine is an icebox.", false},
        {Tomasz, {Reeve}, 9 * Day, "Capacitor order", "Shall we split a bulk order of capacitors?", true},
    };
    // The messages of a conversation run from oldest to newest, with ages written out by hand:
    // 2880, 2700, 1440 and 90 minutes in the first. The closing list has one number per
    // participant, in the same order as the participants, so adding a member means extending both
    // lists.
    content.conversations = {
        {"Saturday meetup at the timber yard",
         {Juniper, Demo, Reeve},
         {{Juniper, 2 * Day, "Anyone up for the timber yard on Saturday? They've had a delivery of ash."},
          {Reeve, 2 * Day - 3 * Hour, "I'm in. Ten o'clock?"},
          {Demo, Day, "Count me in too."},
          {Juniper, 90, "Ten o'clock at the gate. Bring gloves, the offcut bin is splintery."}},
         {4, 3, 4}},
        {"Swap: router bits for a dovetail saw",
         {Demo, Tomasz},
         {{Demo, 6 * Day, "Would you swap your spare dovetail saw for my set of router bits?"},
          {Tomasz, 5 * Day, "Deal. I'll bring it to the meetup."},
          {Demo, 5 * Day - Hour, "Perfect, thanks!"}},
         {3, 3}},
    };
    // Pairs of member and thread id. Like the read marks on the next line, they rely on threads
    // 101, 105, 135 and 136 keeping their ids.
    content.subscriptions = {{Demo, 105}, {Demo, 136}, {Juniper, 105}, {Juniper, 135}};
    content.reads = {{Demo, 101, -1}, {Demo, 105, 30}, {Demo, 136, -1}, {Demo, 135, 3}, {Juniper, 105, -1}};
    content.settings = {{"navbg", "46,94,120"}, {"reg", "1"}, {"name", "Harbourlight Makers"}};

    // Laid out like the forums, with an id and a parent that is 0 at the top level. These ids are
    // a separate series: category 5 and forum 5 are both called Woodworking but are different
    // rows.
    content.directoryCategories = {
        {1, 0, "Making and Crafts", "Workshops, studios and kitchens."},
        {2, 0, "Science and Technology", "Telescopes, radios and the people who build them."},
        {3, 0, "Home and Garden", "Growing, mending and keeping house."},
        {4, 0, "Outdoors", "Paddling, walking and getting lost on purpose."},
        {5, 1, "Woodworking", "Forums about working wood by hand and machine."},
    };
    // The first number is a category id from the list above, not a forum id. Each of the five
    // categories has two entries.
    content.directoryForums = {
        {5, "Harbourlight Makers", "A friendly forum for people who make things.", "", "", "", 400, 950},
        {5, "Lathe and Loom", "Turners and weavers comparing notes.", "lathe-and-loom", "phpbb30", "1.3.0", 90, 120},
        {1, "Copper Kettle Brewers", "Small-batch brewing, from kettle to bottle.", "copper-kettle", "mybb16", "1.1.0",
         30, 300},
        {1, "Kiln and Wheel", "Potters, glazes and kiln disasters.", "kiln-and-wheel", "phpbb30", "1.1.0", 3, 15},
        {2, "North Ridge Astronomers", "Observing reports and telescope making.", "north-ridge", "xen10", "1.1.0", 200,
         640},
        {2, "Signal Path Audio", "Amplifiers, speakers and listening rooms.", "signal-path", "vb36", "1.2.5", 700, 410},
        {3, "Patchwork Commons", "Quilting, mending and visible repairs.", "patchwork", "ipb3", "1.0.0", 12, 85},
        {3, "Seedling Exchange", "Seed swaps and allotment diaries.", "seedling-exchange", "vb38", "1.5.2", 365, 520},
        {4, "Tidewater Paddlers", "Canoes, kayaks and tide tables.", "tidewater", "vb40", "1.6.2", 150, 260},
        {4, "Granite Trail Club", "Hill walking and route planning.", "granite-trail", "xen10", "1.0.5", 7, 44},
    };
    return content;
}

} // namespace

// Builds the content once, on the first call, and returns the same object from then on. C++ makes
// that first initialisation safe when several threads arrive together. The reference stays valid
// until the program shuts down, and it is const because all callers share the one copy.
const SeedContent& seedContent() {
    static const SeedContent content = buildContent();
    return content;
}

} // namespace zd::demo
