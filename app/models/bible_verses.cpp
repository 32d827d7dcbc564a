#include "app/models/bible_verses.h"

#include <QRandomGenerator>

namespace {

struct Entry {
    QString reference;
    QString text;
};

} // namespace

const QList<BibleVerse>& BibleVerses::verses()
{
    static const QList<BibleVerse> list = [] {
        const Entry entries[] = {
            { QStringLiteral("Psalm 23:1"), QStringLiteral("The Lord is my shepherd; I shall not want.") },
            { QStringLiteral("Psalm 46:10"), QStringLiteral("Be still, and know that I am God.") },
            { QStringLiteral("Psalm 27:1"),
                QStringLiteral("The Lord is my light and my salvation; whom shall I fear? The Lord is the strength of "
                               "my life; of whom shall I be afraid?") },
            { QStringLiteral("Psalm 34:18"),
                QStringLiteral("The Lord is nigh unto them that are of a broken heart; and saveth such as be of a "
                               "contrite spirit.") },
            { QStringLiteral("Psalm 37:4"),
                QStringLiteral(
                    "Delight thyself also in the Lord; and he shall give thee the desires of thine heart.") },
            { QStringLiteral("Psalm 46:1"),
                QStringLiteral("God is our refuge and strength, a very present help in trouble.") },
            { QStringLiteral("Psalm 91:1"),
                QStringLiteral("He that dwelleth in the secret place of the most High shall abide under the shadow of "
                               "the Almighty.") },
            { QStringLiteral("Psalm 119:105"),
                QStringLiteral("Thy word is a lamp unto my feet, and a light unto my path.") },
            { QStringLiteral("Psalm 121:1-2"),
                QStringLiteral("I will lift up mine eyes unto the hills, from whence cometh my help. My help cometh "
                               "from the Lord, which made heaven and earth.") },
            { QStringLiteral("Psalm 139:14"),
                QStringLiteral("I will praise thee; for I am fearfully and wonderfully made: marvellous are thy works; "
                               "and that my soul knoweth right well.") },
            { QStringLiteral("Psalm 55:22"),
                QStringLiteral("Cast thy burden upon the Lord, and he shall sustain thee: he shall never suffer the "
                               "righteous to be moved.") },
            { QStringLiteral("Psalm 16:11"),
                QStringLiteral("Thou wilt shew me the path of life: in thy presence is fulness of joy; at thy right "
                               "hand there are pleasures for evermore.") },
            { QStringLiteral("Psalm 73:26"),
                QStringLiteral(
                    "My flesh and my heart faileth: but God is the strength of my heart, and my portion for ever.") },
            { QStringLiteral("Psalm 100:5"),
                QStringLiteral(
                    "For the Lord is good; his mercy is everlasting; and his truth endureth to all generations.") },
            { QStringLiteral("Psalm 145:18"),
                QStringLiteral(
                    "The Lord is nigh unto all them that call upon him, to all that call upon him in truth.") },
            { QStringLiteral("Genesis 1:27"),
                QStringLiteral("So God created man in his own image, in the image of God created he him; male and "
                               "female created he them.") },
            { QStringLiteral("Genesis 28:15"),
                QStringLiteral("And, behold, I am with thee, and will keep thee in all places whither thou goest.") },
            { QStringLiteral("Genesis 50:20"),
                QStringLiteral("But as for you, ye thought evil against me; but God meant it unto good.") },
            { QStringLiteral("Exodus 14:14"),
                QStringLiteral("The Lord shall fight for you, and ye shall hold your peace.") },
            { QStringLiteral("Exodus 15:2"),
                QStringLiteral("The Lord is my strength and song, and he is become my salvation.") },
            { QStringLiteral("Numbers 6:24-26"),
                QStringLiteral(
                    "The Lord bless thee, and keep thee: the Lord make his face shine upon thee, and be gracious unto "
                    "thee: the Lord lift up his countenance upon thee, and give thee peace.") },
            { QStringLiteral("Deuteronomy 31:6"),
                QStringLiteral("Be strong and of a good courage, fear not, nor be afraid of them: for the Lord thy "
                               "God, he it is that doth go with thee; he will not fail thee, nor forsake thee.") },
            { QStringLiteral("Deuteronomy 31:8"),
                QStringLiteral("And the Lord, he it is that doth go before thee; he will be with thee, he will not "
                               "fail thee, neither forsake thee: fear not, neither be dismayed.") },
            { QStringLiteral("Joshua 1:9"),
                QStringLiteral("Be strong and of a good courage; be not afraid, neither be thou dismayed: for the Lord "
                               "thy God is with thee whithersoever thou goest.") },
            { QStringLiteral("Ruth 1:16"),
                QStringLiteral("Whither thou goest, I will go; and where thou lodgest, I will lodge: thy people shall "
                               "be my people, and thy God my God.") },
            { QStringLiteral("1 Samuel 16:7"),
                QStringLiteral("For man looketh on the outward appearance, but the Lord looketh on the heart.") },
            { QStringLiteral("2 Samuel 22:31"),
                QStringLiteral("As for God, his way is perfect; the word of the Lord is tried: he is a buckler to all "
                               "them that trust in him.") },
            { QStringLiteral("1 Chronicles 16:11"),
                QStringLiteral("Seek the Lord and his strength, seek his face continually.") },
            { QStringLiteral("2 Chronicles 7:14"),
                QStringLiteral("If my people, which are called by my name, shall humble themselves, and pray, and seek "
                               "my face, then will I hear from heaven.") },
            { QStringLiteral("Nehemiah 8:10"), QStringLiteral("The joy of the Lord is your strength.") },
            { QStringLiteral("Job 19:25"), QStringLiteral("For I know that my redeemer liveth.") },
            { QStringLiteral("Proverbs 3:5-6"),
                QStringLiteral("Trust in the Lord with all thine heart; and lean not unto thine own understanding. In "
                               "all thy ways acknowledge him, and he shall direct thy paths.") },
            { QStringLiteral("Proverbs 4:23"),
                QStringLiteral("Keep thy heart with all diligence; for out of it are the issues of life.") },
            { QStringLiteral("Proverbs 16:3"),
                QStringLiteral("Commit thy works unto the Lord, and thy thoughts shall be established.") },
            { QStringLiteral("Proverbs 16:9"),
                QStringLiteral("A man's heart deviseth his way: but the Lord directeth his steps.") },
            { QStringLiteral("Proverbs 17:17"),
                QStringLiteral("A friend loveth at all times, and a brother is born for adversity.") },
            { QStringLiteral("Proverbs 18:10"),
                QStringLiteral("The name of the Lord is a strong tower: the righteous runneth into it, and is safe.") },
            { QStringLiteral("Proverbs 18:24"),
                QStringLiteral("There is a friend that sticketh closer than a brother.") },
            { QStringLiteral("Proverbs 27:17"),
                QStringLiteral("Iron sharpeneth iron; so a man sharpeneth the countenance of his friend.") },
            { QStringLiteral("Proverbs 31:25"),
                QStringLiteral("Strength and honour are her clothing; and she shall rejoice in time to come.") },
            { QStringLiteral("Ecclesiastes 3:1"),
                QStringLiteral("To every thing there is a season, and a time to every purpose under the heaven.") },
            { QStringLiteral("Ecclesiastes 4:9-10"),
                QStringLiteral("Two are better than one; because they have a good reward for their labour. For if they "
                               "fall, the one will lift up his fellow.") },
            { QStringLiteral("Song of Solomon 8:7"),
                QStringLiteral("Many waters cannot quench love, neither can the floods drown it.") },
            { QStringLiteral("Isaiah 26:3"),
                QStringLiteral("Thou wilt keep him in perfect peace, whose mind is stayed on thee: because he trusteth "
                               "in thee.") },
            { QStringLiteral("Isaiah 40:29"),
                QStringLiteral(
                    "He giveth power to the faint; and to them that have no might he increaseth strength.") },
            { QStringLiteral("Isaiah 40:31"),
                QStringLiteral(
                    "But they that wait upon the Lord shall renew their strength; they shall mount up with wings as "
                    "eagles; they shall run, and not be weary; and they shall walk, and not faint.") },
            { QStringLiteral("Isaiah 41:10"),
                QStringLiteral("Fear thou not; for I am with thee: be not dismayed; for I am thy God: I will "
                               "strengthen thee; yea, I will help thee.") },
            { QStringLiteral("Isaiah 43:2"),
                QStringLiteral("When thou passest through the waters, I will be with thee; and through the rivers, "
                               "they shall not overflow thee.") },
            { QStringLiteral("Isaiah 43:19"),
                QStringLiteral("Behold, I will do a new thing; now it shall spring forth; shall ye not know it?") },
            { QStringLiteral("Isaiah 54:10"),
                QStringLiteral("For the mountains shall depart, and the hills be removed; but my kindness shall not "
                               "depart from thee.") },
            { QStringLiteral("Isaiah 55:8-9"),
                QStringLiteral("For my thoughts are not your thoughts, neither are your ways my ways, saith the Lord. "
                               "For as the heavens are higher than the earth, so are my ways higher than your ways.") },
            { QStringLiteral("Isaiah 61:3"),
                QStringLiteral("To give unto them beauty for ashes, the oil of joy for mourning, the garment of praise "
                               "for the spirit of heaviness.") },
            { QStringLiteral("Jeremiah 17:7"),
                QStringLiteral("Blessed is the man that trusteth in the Lord, and whose hope the Lord is.") },
            { QStringLiteral("Jeremiah 29:11"),
                QStringLiteral("For I know the thoughts that I think toward you, saith the Lord, thoughts of peace, "
                               "and not of evil, to give you an expected end.") },
            { QStringLiteral("Jeremiah 29:13"),
                QStringLiteral("And ye shall seek me, and find me, when ye shall search for me with all your heart.") },
            { QStringLiteral("Jeremiah 31:3"),
                QStringLiteral("Yea, I have loved thee with an everlasting love: therefore with lovingkindness have I "
                               "drawn thee.") },
            { QStringLiteral("Lamentations 3:22-23"),
                QStringLiteral("It is of the Lord's mercies that we are not consumed, because his compassions fail "
                               "not. They are new every morning: great is thy faithfulness.") },
            { QStringLiteral("Ezekiel 36:26"),
                QStringLiteral("A new heart also will I give you, and a new spirit will I put within you.") },
            { QStringLiteral("Joel 2:25"),
                QStringLiteral("And I will restore to you the years that the locust hath eaten.") },
            { QStringLiteral("Micah 6:8"),
                QStringLiteral("He hath shewed thee, O man, what is good; and what doth the Lord require of thee, but "
                               "to do justly, and to love mercy, and to walk humbly with thy God?") },
            { QStringLiteral("Nahum 1:7"),
                QStringLiteral(
                    "The Lord is good, a strong hold in the day of trouble; and he knoweth them that trust in him.") },
            { QStringLiteral("Habakkuk 3:19"),
                QStringLiteral("The Lord God is my strength, and he will make my feet like hinds' feet.") },
            { QStringLiteral("Zephaniah 3:17"),
                QStringLiteral("The Lord thy God in the midst of thee is mighty; he will save, he will rejoice over "
                               "thee with joy; he will rest in his love.") },
            { QStringLiteral("Zechariah 4:6"),
                QStringLiteral("Not by might, nor by power, but by my spirit, saith the Lord of hosts.") },
            { QStringLiteral("Malachi 3:6"), QStringLiteral("For I am the Lord, I change not.") },
            { QStringLiteral("Matthew 5:9"),
                QStringLiteral("Blessed are the peacemakers: for they shall be called the children of God.") },
            { QStringLiteral("Matthew 5:14"),
                QStringLiteral("Ye are the light of the world. A city that is set on an hill cannot be hid.") },
            { QStringLiteral("Matthew 6:33"),
                QStringLiteral("But seek ye first the kingdom of God, and his righteousness; and all these things "
                               "shall be added unto you.") },
            { QStringLiteral("Matthew 6:34"),
                QStringLiteral("Take therefore no thought for the morrow: for the morrow shall take thought for the "
                               "things of itself.") },
            { QStringLiteral("Matthew 7:7"),
                QStringLiteral("Ask, and it shall be given you; seek, and ye shall find; knock, and it shall be opened "
                               "unto you.") },
            { QStringLiteral("Matthew 11:28"),
                QStringLiteral("Come unto me, all ye that labour and are heavy laden, and I will give you rest.") },
            { QStringLiteral("Matthew 19:26"),
                QStringLiteral("With men this is impossible; but with God all things are possible.") },
            { QStringLiteral("Matthew 28:20"),
                QStringLiteral("And, lo, I am with you alway, even unto the end of the world.") },
            { QStringLiteral("Mark 9:23"),
                QStringLiteral("If thou canst believe, all things are possible to him that believeth.") },
            { QStringLiteral("Mark 11:24"),
                QStringLiteral("What things soever ye desire, when ye pray, believe that ye receive them, and ye shall "
                               "have them.") },
            { QStringLiteral("Luke 1:37"), QStringLiteral("For with God nothing shall be impossible.") },
            { QStringLiteral("Luke 6:31"),
                QStringLiteral("And as ye would that men should do to you, do ye also to them likewise.") },
            { QStringLiteral("Luke 12:7"),
                QStringLiteral("Fear not therefore: ye are of more value than many sparrows.") },
            { QStringLiteral("John 1:5"),
                QStringLiteral("And the light shineth in darkness; and the darkness comprehended it not.") },
            { QStringLiteral("John 3:16"),
                QStringLiteral("For God so loved the world, that he gave his only begotten Son, that whosoever "
                               "believeth in him should not perish, but have everlasting life.") },
            { QStringLiteral("John 8:12"),
                QStringLiteral("I am the light of the world: he that followeth me shall not walk in darkness, but "
                               "shall have the light of life.") },
            { QStringLiteral("John 10:10"),
                QStringLiteral("I am come that they might have life, and that they might have it more abundantly.") },
            { QStringLiteral("John 13:34"),
                QStringLiteral("A new commandment I give unto you, That ye love one another; as I have loved you.") },
            { QStringLiteral("John 14:1"),
                QStringLiteral("Let not your heart be troubled: ye believe in God, believe also in me.") },
            { QStringLiteral("John 14:27"),
                QStringLiteral("Peace I leave with you, my peace I give unto you: not as the world giveth, give I unto "
                               "you. Let not your heart be troubled, neither let it be afraid.") },
            { QStringLiteral("John 15:5"),
                QStringLiteral("I am the vine, ye are the branches: He that abideth in me, and I in him, the same "
                               "bringeth forth much fruit.") },
            { QStringLiteral("John 15:13"),
                QStringLiteral("Greater love hath no man than this, that a man lay down his life for his friends.") },
            { QStringLiteral("John 16:33"),
                QStringLiteral(
                    "In the world ye shall have tribulation: but be of good cheer; I have overcome the world.") },
            { QStringLiteral("Acts 1:8"),
                QStringLiteral("But ye shall receive power, after that the Holy Ghost is come upon you.") },
            { QStringLiteral("Acts 20:35"), QStringLiteral("It is more blessed to give than to receive.") },
            { QStringLiteral("Romans 5:3-4"),
                QStringLiteral("We glory in tribulations also: knowing that tribulation worketh patience; and "
                               "patience, experience; and experience, hope.") },
            { QStringLiteral("Romans 8:28"),
                QStringLiteral("And we know that all things work together for good to them that love God, to them who "
                               "are the called according to his purpose.") },
            { QStringLiteral("Romans 8:31"), QStringLiteral("If God be for us, who can be against us?") },
            { QStringLiteral("Romans 8:38-39"),
                QStringLiteral("For I am persuaded, that neither death, nor life, nor things present, nor things to "
                               "come, shall be able to separate us from the love of God.") },
            { QStringLiteral("Romans 12:2"),
                QStringLiteral(
                    "And be not conformed to this world: but be ye transformed by the renewing of your mind.") },
            { QStringLiteral("Romans 12:12"),
                QStringLiteral("Rejoicing in hope; patient in tribulation; continuing instant in prayer.") },
            { QStringLiteral("Romans 15:13"),
                QStringLiteral(
                    "Now the God of hope fill you with all joy and peace in believing, that ye may abound in hope.") },
            { QStringLiteral("1 Corinthians 10:13"),
                QStringLiteral("God is faithful, who will not suffer you to be tempted above that ye are able.") },
            { QStringLiteral("1 Corinthians 13:4"),
                QStringLiteral("Charity suffereth long, and is kind; charity envieth not; charity vaunteth not itself, "
                               "is not puffed up.") },
            { QStringLiteral("1 Corinthians 13:13"),
                QStringLiteral(
                    "And now abideth faith, hope, charity, these three; but the greatest of these is charity.") },
            { QStringLiteral("1 Corinthians 16:14"), QStringLiteral("Let all your things be done with charity.") },
            { QStringLiteral("2 Corinthians 4:16"),
                QStringLiteral("For which cause we faint not; but though our outward man perish, yet the inward man is "
                               "renewed day by day.") },
            { QStringLiteral("2 Corinthians 5:7"), QStringLiteral("For we walk by faith, not by sight.") },
            { QStringLiteral("2 Corinthians 5:17"),
                QStringLiteral("Therefore if any man be in Christ, he is a new creature: old things are passed away; "
                               "behold, all things are become new.") },
            { QStringLiteral("2 Corinthians 12:9"),
                QStringLiteral("My grace is sufficient for thee: for my strength is made perfect in weakness.") },
            { QStringLiteral("Galatians 5:22-23"),
                QStringLiteral("But the fruit of the Spirit is love, joy, peace, longsuffering, gentleness, goodness, "
                               "faith, meekness, temperance.") },
            { QStringLiteral("Galatians 6:2"),
                QStringLiteral("Bear ye one another's burdens, and so fulfil the law of Christ.") },
            { QStringLiteral("Galatians 6:9"),
                QStringLiteral(
                    "And let us not be weary in well doing: for in due season we shall reap, if we faint not.") },
            { QStringLiteral("Ephesians 2:10"),
                QStringLiteral("For we are his workmanship, created in Christ Jesus unto good works.") },
            { QStringLiteral("Ephesians 3:20"),
                QStringLiteral(
                    "Now unto him that is able to do exceeding abundantly above all that we ask or think.") },
            { QStringLiteral("Ephesians 4:2"),
                QStringLiteral(
                    "With all lowliness and meekness, with longsuffering, forbearing one another in love.") },
            { QStringLiteral("Ephesians 4:32"),
                QStringLiteral("And be ye kind one to another, tenderhearted, forgiving one another.") },
            { QStringLiteral("Philippians 1:6"),
                QStringLiteral("Being confident of this very thing, that he which hath begun a good work in you will "
                               "perform it.") },
            { QStringLiteral("Philippians 4:6-7"),
                QStringLiteral("Be careful for nothing; but in every thing by prayer and supplication with "
                               "thanksgiving let your requests be made known unto God. And the peace of God, which "
                               "passeth all understanding, shall keep your hearts and minds.") },
            { QStringLiteral("Philippians 4:8"),
                QStringLiteral("Whatsoever things are true, whatsoever things are honest, whatsoever things are just, "
                               "whatsoever things are pure, whatsoever things are lovely, think on these things.") },
            { QStringLiteral("Philippians 4:13"),
                QStringLiteral("I can do all things through Christ which strengtheneth me.") },
            { QStringLiteral("Philippians 4:19"),
                QStringLiteral("But my God shall supply all your need according to his riches in glory.") },
            { QStringLiteral("Colossians 3:12"),
                QStringLiteral("Put on therefore, as the elect of God, holy and beloved, bowels of mercies, kindness, "
                               "humbleness of mind, meekness, longsuffering.") },
            { QStringLiteral("Colossians 3:23"),
                QStringLiteral("And whatsoever ye do, do it heartily, as to the Lord, and not unto men.") },
            { QStringLiteral("1 Thessalonians 5:11"),
                QStringLiteral("Wherefore comfort yourselves together, and edify one another, even as also ye do.") },
            { QStringLiteral("1 Thessalonians 5:16-18"),
                QStringLiteral("Rejoice evermore. Pray without ceasing. In every thing give thanks.") },
            { QStringLiteral("2 Thessalonians 3:16"),
                QStringLiteral("Now the Lord of peace himself give you peace always by all means.") },
            { QStringLiteral("1 Timothy 4:12"),
                QStringLiteral("Let no man despise thy youth; but be thou an example of the believers.") },
            { QStringLiteral("2 Timothy 1:7"),
                QStringLiteral(
                    "For God hath not given us the spirit of fear; but of power, and of love, and of a sound mind.") },
            { QStringLiteral("Hebrews 10:24"),
                QStringLiteral("And let us consider one another to provoke unto love and to good works.") },
            { QStringLiteral("Hebrews 11:1"),
                QStringLiteral("Now faith is the substance of things hoped for, the evidence of things not seen.") },
            { QStringLiteral("Hebrews 12:1"),
                QStringLiteral("Let us run with patience the race that is set before us.") },
            { QStringLiteral("Hebrews 13:5"), QStringLiteral("I will never leave thee, nor forsake thee.") },
            { QStringLiteral("Hebrews 13:8"),
                QStringLiteral("Jesus Christ the same yesterday, and to day, and for ever.") },
            { QStringLiteral("James 1:5"),
                QStringLiteral("If any of you lack wisdom, let him ask of God, that giveth to all men liberally, and "
                               "upbraideth not; and it shall be given him.") },
            { QStringLiteral("James 1:17"),
                QStringLiteral("Every good gift and every perfect gift is from above, and cometh down from the Father "
                               "of lights.") },
            { QStringLiteral("1 Peter 4:8"),
                QStringLiteral("And above all things have fervent charity among yourselves: for charity shall cover "
                               "the multitude of sins.") },
            { QStringLiteral("1 Peter 5:7"), QStringLiteral("Casting all your care upon him; for he careth for you.") },
            { QStringLiteral("1 John 3:18"),
                QStringLiteral(
                    "My little children, let us not love in word, neither in tongue; but in deed and in truth.") },
            { QStringLiteral("1 John 4:18"),
                QStringLiteral("There is no fear in love; but perfect love casteth out fear.") },
            { QStringLiteral("1 John 4:19"), QStringLiteral("We love him, because he first loved us.") },
            { QStringLiteral("Revelation 21:4"),
                QStringLiteral("And God shall wipe away all tears from their eyes; and there shall be no more death, "
                               "neither sorrow, nor crying.") },
        };
        QList<BibleVerse> built;
        for (const Entry& entry : entries) {
            BibleVerse verse;
            verse.reference = entry.reference;
            verse.text = entry.text;
            verse.isPersonalized = false;
            built.append(verse);
        }
        return built;
    }();
    return list;
}

BibleVerse BibleVerses::getRandomVerse()
{
    // Seeded once from the system's entropy, so each run draws differently.
    static QRandomGenerator random(QRandomGenerator::system()->generate());
    const QList<BibleVerse>& list = verses();
    return list.at(static_cast<qsizetype>(random.bounded(static_cast<quint32>(list.size()))));
}
