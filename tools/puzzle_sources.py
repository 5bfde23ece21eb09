"""The pictures of every puzzle set, in play order.

Introductory pictures are drawn here as text: '.' is a hole, a letter is a
tile whose colour the legend gives (lower case the lightest shade, upper case
two shades darker). The other sets list emoji of the Noto Color Emoji font
(Apache License 2.0) by code point; make_properties.py scales each one down
to the set's grid size. Each set lists more candidates than it needs: a
picture that line logic cannot solve even after a few small retouches is
skipped, and the first `count` that work are used.

Entry: (code points, key word, display title, puzzle text).
"""

INTRODUCTION = [
    # (key word, title, text, rows, legend)
    ("heart", "Heart", "Every picture starts with a single tile. This one starts with a heart.",
     [".r.r.", "rrRrr", "rrrrr", ".rrr.", "..r.."], {"r": "red"}),
    ("arrow", "Arrow", "A full row of five tiles needs no guessing at all.",
     ["..g..", ".ggg.", "ggggg", "..G..", "..G.."], {"g": "green"}),
    ("house", "House", "Count the holes as carefully as the tiles.",
     ["..r..", ".rrr.", "sssss", "ss.ss", "ss.ss"], {"r": "red", "s": "sand"}),
    ("goblet", "Goblet", "Mark the holes you are sure of: they tell you where the tiles must go.",
     ["ggggg", "ggggg", ".ggg.", "..g..", "ggggg"], {"g": "gold"}),
    ("tree", "Fir tree", "Small pictures, big ideas: the columns help the rows.",
     ["..g..", ".ggg.", "ggggg", "..b..", ".bbb."], {"g": "dark_green", "b": "brown"}),
    ("fish", "Little fish", "A little fish from the harbour has found its way here.",
     [".oo..", "oOo.o", "ooooo", "ooo.o", ".oo.."], {"o": "orange"}),
    ("mushroom", "Mushroom", "Red caps with white spots grow in the shade of the garden.",
     [".rwr.", "rrrrw", "wrrrr", "..c..", ".ccc."], {"r": "red", "w": "white", "c": "cream"}),
    ("bell", "Bell", "Rung at the start of every lesson.",
     ["..g..", ".ggg.", ".ggg.", "ggggg", "..B.."], {"g": "gold", "b": "brown"}),
    ("boat", "Sailing boat", "The sail catches the wind and the boat sets off for the garden.",
     [".w...", ".ww..", ".www.", "bbbbb", ".bbb."], {"w": "white", "b": "brown"}),
    ("snowflake", "Snowflake", "No two are alike, and neither are two puzzles.",
     [".s.s.", "sssss", ".sss.", "sssss", ".s.s."], {"s": "sky"}),
]

E = lambda *cps: "".join(chr(c) for c in cps)

GARDEN = [
    (E(0x1F337), "tulip", "Tulip", "Tulips were once worth more than houses."),
    (E(0x1F33B), "sunflower", "Sunflower", "A sunflower turns its face to follow the sun."),
    (E(0x1F344), "mushroom", "Toadstool", "Pretty to look at, never to eat."),
    (E(0x1F335), "cactus", "Cactus", "A cactus stores water for the dry months."),
    (E(0x1F332), "fir", "Evergreen", "It keeps its needles all winter long."),
    (E(0x1F333), "tree", "Shade tree", "The best place for a picnic."),
    (E(0x1F341), "maple", "Maple leaf", "Autumn paints the maple bright red."),
    (E(0x1F40C), "snail", "Snail", "It carries its house wherever it goes."),
    (E(0x1F41E), "ladybird", "Ladybird", "A gardener's best friend: it eats the aphids."),
    (E(0x1F339), "rose", "Rose", "Every rose has its thorns."),
    (E(0x1F331), "seedling", "Seedling", "Every garden begins with one small seed."),
    (E(0x1FAB4), "pot", "Potted plant", "A little garden for the windowsill."),
    (E(0x1F41B), "caterpillar", "Caterpillar", "Always hungry, soon to have wings."),
    (E(0x1F33C), "blossom", "Blossom", "The first blossom of spring."),
    (E(0x1F33F), "herb", "Herb", "Fresh herbs for the kitchen."),
    (E(0x1F342), "leaves", "Fallen leaves", "Leaves to jump in."),
    (E(0x1F98B), "butterfly", "Butterfly", "Once a caterpillar, now a butterfly."),
    (E(0x1F41D), "bee", "Honeybee", "A bee visits thousands of flowers a day."),
    (E(0x1F340), "clover", "Lucky clover", "Four leaves bring good luck, they say."),
]

FARMYARD = [
    (E(0x1F404), "cow", "Cow", "She gives the milk for the cheese."),
    (E(0x1F416), "pig", "Pig", "Pigs roll in mud to keep cool."),
    (E(0x1F411), "sheep", "Sheep", "Sheared once a year for wool."),
    (E(0x1F413), "rooster", "Rooster", "The farm's alarm clock."),
    (E(0x1F986), "duck", "Duck", "Water rolls right off its feathers."),
    (E(0x1F407), "rabbit", "Rabbit", "Long ears hear the fox coming."),
    (E(0x1F408), "cat", "Barn cat", "Keeps the barn free of mice."),
    (E(0x1F424), "chick", "Chick", "Just hatched and already hungry."),
    (E(0x1F95A), "egg", "Egg", "Fresh from the hen house."),
    (E(0x1F33D), "corn", "Corn", "Sweet corn in the summer sun."),
    (E(0x1F955), "carrot", "Carrot", "The rabbit's favourite."),
    (E(0x1F401), "mouse", "Field mouse", "Hiding from the barn cat."),
    (E(0x1F983), "turkey", "Turkey", "It struts around the yard."),
    (E(0x1F954), "potato", "Potato", "Dug up from the field."),
    (E(0x1F345), "tomato", "Tomato", "Ripe and red on the vine."),
    (E(0x1F410), "goat", "Goat", "Goats will climb anything."),
    (E(0x1F40E), "horse", "Horse", "A horse can sleep standing up."),
    (E(0x1F415), "dog", "Sheepdog", "It knows every sheep by name."),
    (E(0x1F69C), "tractor", "Tractor", "Ploughing the fields before spring."),
]

KITCHEN = [
    (E(0x1F34E), "apple", "Apple", "An apple a day keeps the doctor away."),
    (E(0x1F350), "pear", "Pear", "Pears ripen from the inside out."),
    (E(0x1F34C), "banana", "Banana", "Bananas grow in bunches called hands."),
    (E(0x1F347), "grapes", "Grapes", "A bunch of grapes, sweet and round."),
    (E(0x1F352), "cherries", "Cherries", "Always found in pairs."),
    (E(0x1F353), "strawberry", "Strawberry", "The only fruit with its seeds outside."),
    (E(0x1F349), "watermelon", "Watermelon", "Mostly water, all summer."),
    (E(0x1F34B), "lemon", "Lemon", "Sour enough to make you squint."),
    (E(0x1F966), "broccoli", "Broccoli", "A little tree you can eat."),
    (E(0x1F9C0), "cheese", "Cheese", "The mice know where it is kept."),
    (E(0x1F35E), "bread", "Bread", "Baked fresh every morning."),
    (E(0x1F370), "cake", "Cake", "A slice for every guest."),
    (E(0x2615), "coffee", "Hot drink", "A warm cup for a cold morning."),
    (E(0x1FAD6), "teapot", "Teapot", "Tea time is any time."),
    (E(0x1F373), "pan", "Frying pan", "Breakfast is sizzling."),
    (E(0x1F9C1), "cupcake", "Cupcake", "Small cake, big frosting."),
    (E(0x1F355), "pizza", "Pizza slice", "Round pie, triangle slices."),
    (E(0x1F366), "icecream", "Ice cream", "Eat it before it melts."),
    (E(0x1F95D), "kiwi", "Kiwi fruit", "Fuzzy outside, green inside."),
    (E(0x1F351), "peach", "Peach", "Soft and sweet."),
    (E(0x1F34D), "pineapple", "Pineapple", "A crown of leaves on top."),
    (E(0x1F36A), "cookie", "Cookie", "Fresh from the oven."),
]

HARBOUR = [
    (E(0x2693), "anchor", "Anchor", "Dropped to keep the ship in place."),
    (E(0x26F5), "sailboat", "Sailboat", "Out on the water with the wind."),
    (E(0x1F6A2), "ship", "Steamer", "It carries goods across the sea."),
    (E(0x1F41F), "fish", "Fish", "The catch of the day."),
    (E(0x1F420), "tropical", "Tropical fish", "Bright colours from warm water."),
    (E(0x1F419), "octopus", "Octopus", "Eight arms and three hearts."),
    (E(0x1F980), "crab", "Crab", "It walks sideways along the pier."),
    (E(0x1F41A), "shell", "Sea shell", "Hold it to your ear to hear the sea."),
    (E(0x1F433), "whale", "Whale", "The biggest animal that ever lived."),
    (E(0x1F988), "shark", "Shark", "Sharks have been around longer than trees."),
    (E(0x1F42C), "dolphin", "Dolphin", "It follows the boats into the harbour."),
    (E(0x1F99E), "lobster", "Lobster", "Lobsters can live for a hundred years."),
    (E(0x1F9ED), "compass", "Compass", "Always points the way north."),
    (E(0x1F6DF), "lifebuoy", "Life ring", "Thrown to anyone who falls in."),
    (E(0x1F991), "squid", "Squid", "It squirts ink to escape."),
    (E(0x1F427), "penguin", "Penguin", "A bird that flies under water."),
    (E(0x1F9AD), "seal", "Seal", "Basking on the harbour rocks."),
    (E(0x26F4), "ferry", "Ferry", "Back and forth across the bay."),
    (E(0x1FAB8), "coral", "Coral", "A reef is built by tiny animals."),
]

CARNIVAL = [
    (E(0x1F388), "balloon", "Balloon", "Hold on tight or it flies away."),
    (E(0x1F3A0), "carousel", "Carousel horse", "Round and round to the music."),
    (E(0x1F3A1), "wheel", "Big wheel", "The best view of the fair."),
    (E(0x1F3AA), "tent", "Circus tent", "The show is about to begin."),
    (E(0x1F3AD), "masks", "Masks", "One laughs, one cries."),
    (E(0x1F3A9), "tophat", "Top hat", "Where the rabbit comes from."),
    (E(0x1F36D), "lollipop", "Lollipop", "A swirl of sugar on a stick."),
    (E(0x1F37F), "popcorn", "Popcorn", "Pop, pop, pop!"),
    (E(0x1F3BA), "trumpet", "Trumpet", "The parade is coming."),
    (E(0x1F941), "drum", "Drum", "Keep the beat."),
    (E(0x1F3AF), "target", "Target", "Three throws for a prize."),
    (E(0x1F381), "gift", "Prize", "Every ticket wins."),
    (E(0x1FA81), "kite", "Kite", "Up with the wind."),
    (E(0x1F3B7), "saxophone", "Saxophone", "Jazz in the bandstand."),
    (E(0x1F3B8), "guitar", "Guitar", "Songs by the campfire."),
    (E(0x1F984), "unicorn", "Unicorn", "The star of the carousel."),
    (E(0x1F418), "elephant", "Elephant", "It never forgets a face."),
    (E(0x1F369), "doughnut", "Doughnut", "Sweet with a hole in the middle."),
    (E(0x1F36C), "candy", "Candy", "Wrapped and ready."),
    (E(0x1F389), "popper", "Party popper", "Confetti everywhere."),
    (E(0x1F3B2), "dice", "Lucky dice", "Roll a six to win."),
]

OBSERVATORY = [
    (E(0x1F52D), "telescope", "Telescope", "The eye of the observatory."),
    (E(0x1FA90), "planet", "Ringed planet", "Its rings are made of ice and rock."),
    (E(0x1F319), "moon", "Crescent moon", "The moon has no light of its own."),
    (E(0x2B50), "star", "Star", "Every star is a distant sun."),
    (E(0x2604), "comet", "Comet", "A snowball with a glowing tail."),
    (E(0x1F680), "rocket", "Rocket", "Counting down to lift-off."),
    (E(0x1F6F8), "saucer", "Flying saucer", "Is anybody out there?"),
    (E(0x1F30D), "globe", "Earth", "Our home, seen from far away."),
    (E(0x1F6F0), "satellite", "Satellite", "It circles the Earth every ninety minutes."),
    (E(0x2600), "sun", "Sun", "The star closest to us."),
    (E(0x26C5), "cloud", "Sun and cloud", "Clouds hide the stars from the telescope."),
    (E(0x1F308), "rainbow", "Rainbow", "Sunlight split into its colours."),
    (E(0x26A1), "lightning", "Lightning", "Hotter than the surface of the sun."),
    (E(0x2744), "snowflake", "Ice Crystal", "Six sides, every time."),
    (E(0x2602), "umbrella", "Umbrella", "No stargazing tonight."),
    (E(0x1F52C), "microscope", "Microscope", "For the very small things."),
    (E(0x23F0), "clock", "Alarm clock", "Up early to see the sunrise."),
    (E(0x1F4A1), "bulb", "Light bulb", "A bright idea."),
    (E(0x1F52E), "crystal", "Crystal ball", "What does the future hold?"),
    (E(0x1F9F2), "magnet", "Magnet", "The Earth itself is a giant magnet."),
    (E(0x1F30B), "volcano", "Volcano", "There are volcanoes on other planets too."),
]

SKETCHBOOK = [
    (E(0x270F), "pencil", "Pencil", "Every picture begins with a line."),
    (E(0x1F58D), "crayon", "Crayon", "Stay inside the lines."),
    (E(0x1F4CC), "pin", "Pin", "Pinned to the board."),
    (E(0x1F4D0), "setsquare", "Set square", "For straight lines and right angles."),
    (E(0x1F4D3), "notebook", "Notebook", "Every page a new idea."),
    (E(0x1F58A), "pen", "Pen", "Sign your name here."),
    (E(0x2702), "scissors", "Scissors", "Cut along the dotted line."),
    (E(0x1F58C), "brush", "Paint brush", "A splash of colour."),
    (E(0x1F4CE), "paperclip", "Paper clip", "Holds the pages together."),
]

TOYBOX = [
    (E(0x1F9F8), "teddy", "Teddy bear", "A friend for every night."),
    (E(0x1FA80), "yoyo", "Yo-yo", "Down and up and down again."),
    (E(0x1F9E9), "jigsaw", "Jigsaw piece", "The last piece is always missing."),
    (E(0x1FA86), "dolls", "Nesting dolls", "A doll inside a doll inside a doll."),
    (E(0x1F682), "train", "Toy train", "All aboard!"),
    (E(0x26BD), "football", "Football", "Kick it into the goal."),
    (E(0x1F3C0), "basketball", "Basketball", "Shoot for the hoop."),
    (E(0x1F6F9), "skateboard", "Skateboard", "Four wheels and a plank."),
    (E(0x1FA83), "boomerang", "Boomerang", "It always comes back."),
    (E(0x1F3A8), "palette", "Paint palette", "Mix your own colours."),
    (E(0x1F9F6), "yarn", "Ball of yarn", "The cat's favourite toy."),
    (E(0x1F697), "car", "Toy car", "Vroom!"),
    (E(0x1F6B2), "bicycle", "Bicycle", "Two wheels and a bell."),
    (E(0x1FA81), "kite", "Kite", "Run fast to lift it up."),
    (E(0x1F3AE), "gamepad", "Game pad", "One more level."),
]

WILDLIFE = [
    (E(0x1F992), "giraffe", "Giraffe", "The tallest animal on land."),
    (E(0x1F98F), "rhino", "Rhinoceros", "Its horn is made of hair."),
    (E(0x1F993), "zebra", "Zebra", "No two zebras have the same stripes."),
    (E(0x1F998), "kangaroo", "Kangaroo", "It carries its baby in a pouch."),
    (E(0x1F40A), "crocodile", "Crocodile", "Older than the dinosaurs' last days."),
    (E(0x1F9A9), "flamingo", "Flamingo", "Pink from the shrimp it eats."),
    (E(0x1F99C), "parrot", "Parrot", "It can learn to talk."),
    (E(0x1F989), "owl", "Owl", "It turns its head almost all the way round."),
    (E(0x1F994), "hedgehog", "Hedgehog", "A ball of spines when frightened."),
    (E(0x1F43F), "squirrel", "Squirrel", "It buries nuts and forgets half of them."),
    (E(0x1F9A6), "otter", "Otter", "Otters hold hands while they sleep."),
    (E(0x1F9A5), "sloth", "Sloth", "Slow and steady."),
    (E(0x1F42B), "camel", "Camel", "Two humps full of fat, not water."),
    (E(0x1F98C), "deer", "Deer", "Antlers grow back every year."),
    (E(0x1F985), "eagle", "Eagle", "It sees a rabbit from a mile away."),
    (E(0x1F99B), "hippo", "Hippopotamus", "It cannot swim, it walks under water."),
    (E(0x1F40D), "snake", "Snake", "It smells with its tongue."),
    (E(0x1F981), "lion", "Lion", "King of the savanna."),
]

WONDERS = [
    (E(0x1F5FD), "liberty", "Torch statue", "A copper lady holding a torch."),
    (E(0x1F5FC), "tower", "Radio tower", "A tower of red and white steel."),
    (E(0x1F3F0), "castle", "Castle", "Towers, walls and a drawbridge."),
    (E(0x1F3EF), "pagoda", "Palace", "Roofs that curve up at the corners."),
    (E(0x1F5FF), "moai", "Stone head", "Giant heads carved from stone."),
    (E(0x26E9), "gate", "Shrine gate", "The gate stands in the water."),
    (E(0x1F3DB), "temple", "Columned hall", "Columns that have stood for thousands of years."),
    (E(0x1F54C), "dome", "Domed hall", "A great dome and slender towers."),
    (E(0x26EA), "church", "Chapel", "A bell tower over the village."),
    (E(0x1F5FB), "mountain", "Snowy peak", "A perfect cone with a snow cap."),
    (E(0x26F2), "fountain", "Fountain", "Throw a coin and make a wish."),
    (E(0x1F6D5), "shrine", "Temple", "Carved stone, rising in steps."),
    (E(0x1F3E0), "cottage", "Cottage", "The greatest wonder is home."),
    (E(0x1F3E1), "garden_house", "House and garden", "A tree by the front door."),
    (E(0x1F54D), "synagogue", "Old hall", "An old place of gathering."),
]

ATTIC = [
    (E(0x1F56F), "candle", "Candle", "Light for the dusty stairs."),
    (E(0x1F5DD), "key", "Old key", "What does it open?"),
    (E(0x1FA91), "chair", "Chair", "Grandmother's chair."),
    (E(0x1F4FB), "radio", "Radio", "It still plays old songs."),
    (E(0x231B), "hourglass", "Hourglass", "Time runs through it."),
    (E(0x1F9F3), "suitcase", "Suitcase", "Packed for a journey long ago."),
    (E(0x1FA9E), "mirror", "Mirror", "Who is the fairest of them all?"),
]

# Set key word -> (candidates, puzzles wanted). Sizes and order come from
# tools/layout.json.
SETS = {
    "introduction": (INTRODUCTION, 10),
    "garden": (GARDEN, 15),
    "farmyard": (FARMYARD, 15),
    "kitchen": (KITCHEN, 15),
    "harbour": (HARBOUR, 15),
    "carnival": (CARNIVAL, 15),
    "observatory": (OBSERVATORY, 15),
    "sketchbook": (SKETCHBOOK, 5),
    "toybox": (TOYBOX, 10),
    "wildlife": (WILDLIFE, 10),
    "wonders": (WONDERS, 10),
    "attic": (ATTIC, 5),
}
