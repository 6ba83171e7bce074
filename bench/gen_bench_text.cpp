// gen_bench_text: writes the benchmark inputs, UCS-2 little-endian without a byte order mark.
//
//   gen_bench_text SAMPLE.txt OUTPUT_DIRECTORY [CHARACTERS]
//
// Files, each about CHARACTERS characters (default 4,000,000, so 8 MB):
//   prose.ucs2le        Korean prose: sentences of words drawn with Zipf weights, particles that
//                       agree with the last syllable, ASCII words and numbers, some Hanja and
//                       KS X 1001 symbols, lines of 60 to 80 characters
//   ascii.ucs2le        English prose of the same shape, ASCII only
//   alternating.ucs2le  a Hangul syllable and an ASCII letter or digit by turns, the most shifts
//                       ISO-2022-KR can be made to write
//   unmappable.ucs2le   Korean prose in which 30% of the characters are ones ISO-2022-KR lacks:
//                       accented Latin letters, Thai letters, Hangul syllables outside KS X 1001
//   stats.txt           what was written: the share of each kind of character, the most
//                       frequent syllables
//
// The output depends only on the sample and the arguments: the random numbers come from a fixed
// seed and a generator written here, not from the standard library's distributions, whose
// results differ between implementations. Which characters KS X 1001 holds is asked of the C
// library's EUC-KR converter, so the generator does not depend on the project's own tables.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// --- random numbers -------------------------------------------------------------------------

class random_source {
public:
    // Any seed will do, zero included, because next() adds a constant to the state before it
    // mixes.
    explicit random_source(uint64_t seed) : state_(seed) {}

    // splitmix64
    uint64_t next() {
        // The state itself moves only by this odd constant, so it passes through all 2^64 values
        // before one repeats; wrapping on overflow is intended. The lines below scramble the copy
        // in z and never write it back.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // In [0, n).
    uint32_t below(uint32_t n) {
        // The top half of a 128-bit product scales the draw without a modulo: with n = 10, a draw
        // of 2^63 gives 5. Each call uses exactly one draw, since there is no rejection loop. An n
        // of 0 gives 0, so a caller that indexes a list must first know that the list isn't empty.
        return static_cast<uint32_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
    }
    // In [low, high].
    uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }
    // One number is drawn whatever p is. As uniform() stays below 1, a p of 1 always holds and a p
    // of 0 never does.
    bool chance(double p) { return uniform() < p; }

private:
    uint64_t state_;
};

// Picks one of a few choices with the weights given.
class weighted_picker {
public:
    // Leaves the picker without choices, for a derived class that fills it through add(). pick()
    // must not be called before at least one weight is there, because it reads the last sum.
    weighted_picker() = default;
    // The weights are relative and need not add up to 1 or 100; pick() scales by their total.
    weighted_picker(std::initializer_list<double> weights) {
        for (double w : weights) add(w);
    }
    // Returns the index of the first running sum that is strictly greater than the target. With
    // weights 35, 45, 20 the sums are 35, 80, 100; a uniform() of 0.5 makes the target 50 and the
    // result 1. The target stays below the last sum, so the index is always in range, and a weight
    // of 0 is never picked.
    std::size_t pick(random_source& random) const {
        const double target = random.uniform() * cumulative_.back();
        return static_cast<std::size_t>(
            std::upper_bound(cumulative_.begin(), cumulative_.end(), target) -
            cumulative_.begin());
    }

protected:
    void add(double weight) {
        // Stores the running sum rather than the weight itself, so the last element doubles as the
        // total.
        cumulative_.push_back((cumulative_.empty() ? 0.0 : cumulative_.back()) + weight);
    }

private:
    // Must be in ascending order for the binary search in pick(), so weights must not be negative.
    std::vector<double> cumulative_;
};

// Picks index i of `count` with a weight of 1 / (i + 1)^exponent, as word frequencies go.
class zipf_picker : public weighted_picker {
public:
    zipf_picker() = default;
    // For count = 4 and exponent = 1 the sums are 1, 1.5, 1.83 and 2.08, so index 0 comes up about
    // 48% of the time. A larger exponent favours the first entries more; a count of 0 leaves
    // nothing to pick from.
    zipf_picker(std::size_t count, double exponent) {
        for (std::size_t i = 0; i < count; ++i)
            add(1.0 / std::pow(static_cast<double>(i + 1), exponent));
    }
};

// --- text -----------------------------------------------------------------------------------

// The source is UTF-8; everything within the Basic Multilingual Plane.
std::u16string utf16(std::string_view utf8) {
    std::u16string text;
    for (std::size_t i = 0; i < utf8.size();) {
        // Plain char may be signed, and a negative value would fail the range tests and masks
        // below.
        const auto byte = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        std::size_t length;
        // The high bits of the lead byte tell how long the sequence is; what remains of the byte
        // after masking is the top of the code point.
        if (byte < 0x80) {
            cp = byte;
            length = 1;
        } else if ((byte & 0xE0) == 0xC0) {
            cp = byte & 0x1F;
            length = 2;
        } else if ((byte & 0xF0) == 0xE0) {
            cp = byte & 0x0F;
            length = 3;
        } else {
            std::fprintf(stderr, "gen_bench_text: character beyond U+FFFF in the word lists\n");
            std::exit(2);
        }
        for (std::size_t k = 1; k < length; ++k) {
            // Each continuation byte adds six bits. 한 is ED 95 9C: 0xD, then 0x355, then 0xD55C.
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        // Three bytes carry at most 4 + 6 + 6 = 16 bits, so the cast loses nothing.
        text.push_back(static_cast<char16_t>(cp));
        i += length;
    }
    return text;
}

// This block is laid out by formula, 28 consecutive code points for each pair of initial and
// vowel, which is what lets final_consonant() work with a remainder.
bool is_hangul_syllable(char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
// Covers the main ideograph block only. A compatibility ideograph from U+F900 on is not matched,
// and describe() would count one that KS X 1001 holds among the other symbols.
bool is_hanja(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// The final consonant of a syllable: 0 for none, 8 for ㄹ.
int final_consonant(char16_t c) { return is_hangul_syllable(c) ? (c - 0xAC00) % 28 : 0; }

// Which characters KS X 1001 holds, as the C library's EUC-KR converter says.
class ksx1001_repertoire {
public:
    // Tries the characters one at a time and records the answers, so that holds() is afterwards a
    // mere lookup.
    ksx1001_repertoire() {
        // iconv_open takes the target encoding first and the source second. The source is named
        // with its byte order, so that the two bytes built below mean the same on every host.
        iconv_t cd = iconv_open("EUC-KR", "UCS-2LE");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            std::perror("gen_bench_text: iconv_open EUC-KR");
            std::exit(2);
        }
        // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and
        // the loop would never end.
        for (uint32_t c = 0x80; c <= 0xFFFF; ++c) {
            // Surrogates are not characters by themselves; their flags keep the initial false.
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            char out[8];
            char* in_cursor = in;
            char* out_cursor = out;
            size_t in_left = 2;
            size_t out_left = sizeof out;
            // Puts the descriptor back into its initial state, so that a conversion that failed
            // cannot affect the next character.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A character counts as held if the converter reports no error and has consumed both
            // of its bytes. The converted bytes in out are not looked at.
            held_[c] = iconv(cd, &in_cursor, &in_left, &out_cursor, &out_left) !=
                           static_cast<size_t>(-1) &&
                       in_left == 0;
        }
        iconv_close(cd);
        // ASCII, line ends and spaces included, is set without asking the converter. describe()
        // relies on this, since it tests holds() before anything else.
        for (uint32_t c = 0; c < 0x80; ++c) held_[c] = true;
    }
    // Any char16_t is a valid index, because the table has 0x10000 entries.
    bool holds(char16_t c) const { return held_[c]; }

private:
    std::vector<bool> held_ = std::vector<bool>(0x10000, false);
};

// --- Korean prose ---------------------------------------------------------------------------

// Each list is in rough order of frequency: the Zipf pickers favour the first entries.
const char* const common_nouns[] = {
    "것", "사람", "때", "일", "말", "우리", "수", "문제", "사회", "생각", "나라", "시간",
    "경우", "세계", "정부", "사실", "아이", "집", "문화", "학교", "지역", "역사", "경제",
    "회사", "마음", "친구", "이야기", "도시", "서울", "한국", "자신", "생활", "가족", "부분",
    "관계", "결과", "내용", "방법", "국가", "교육", "기술", "과정", "환경", "모습", "얼굴",
    "아침", "저녁", "오늘", "내일", "시장", "음식", "물", "길", "바다", "산", "하늘", "바람",
    "비", "봄", "여름", "가을", "겨울", "지하철", "버스", "기차", "공원", "광장", "책",
    "신문", "영화", "음악", "노래", "선생님", "학생", "어머니", "아버지", "동생", "할머니",
    "마을", "거리", "건물", "창문", "방", "전화", "컴퓨터", "인터넷", "사진", "그림", "편지",
    "소식", "뉴스", "대통령", "국회", "선거", "법", "병원", "의사", "건강", "운동", "축구",
    "야구", "경기", "선수", "시작", "끝", "처음", "마지막", "계획", "준비", "연구", "조사",
    "발표", "회의", "결정", "변화", "발전", "성장", "위기", "기회", "가능성", "필요", "차이",
    "수준", "가격", "돈", "월급", "세금", "은행", "기업", "산업", "제품", "서비스", "고객",
    "직원", "사장", "일자리", "여행", "휴가", "주말", "명절", "설날", "추석", "전통", "예술",
    "작가", "소설", "문학", "언어", "한글", "글자", "단어", "문장", "질문", "대답", "의견",
    "주장", "이유", "목적", "의미", "가치", "사랑", "행복", "슬픔", "기쁨", "걱정", "희망",
    "꿈", "기억", "추억", "미래", "과거", "현재", "세대", "청년", "노인", "여성", "남성",
    "시민", "주민", "국민", "정책", "제도", "규칙", "사건", "사고", "경찰", "소방관", "평화",
    "통일", "자연", "나무", "꽃", "강", "한강", "섬", "날씨", "기온", "온도", "커피", "밥",
    "김치", "라면", "식당", "가게", "백화점", "고향", "동네", "이웃", "손", "발", "머리",
    "목소리", "눈물", "웃음", "걸음", "자리", "순간", "하루", "주일", "시대", "조선", "궁",
    "경복궁", "광화문", "은행잎", "사람들", "아이들", "중", "속", "앞", "뒤", "위", "아래",
    "옆", "안", "밖", "전문가", "관계자", "정보", "자료", "보고서", "통계", "인구", "주택",
    "아파트", "교통", "도로", "공항", "항구", "농업", "어업", "공장", "노동자", "대학",
    "대학교", "교수", "연구소", "실험", "과학", "수학", "철학", "종교", "신앙", "평가",
    "시험", "성적", "졸업", "입학", "결혼", "출산", "육아", "노후", "연금", "보험", "의료",
    "복지", "예산", "투자", "수출", "수입", "무역", "환율", "물가", "소비", "생산", "공급",
    "수요", "전기", "에너지", "기후", "미세먼지", "장마", "태풍", "지진", "홍수", "가뭄",
};
// These stand before a noun as words of their own and take no particle.
const char* const determiners[] = {
    "이", "그", "이런", "그런", "모든", "여러", "많은", "새로운", "작은", "큰", "좋은",
    "중요한", "오래된", "다른", "같은", "아름다운", "따뜻한", "한", "두", "세", "어느",
    "새", "저", "젊은", "높은", "낮은", "가까운", "먼", "조용한", "복잡한",
};
const char* const adverbs[] = {
    "또", "다시", "이미", "아직", "가장", "매우", "아주", "정말", "많이", "잘", "함께",
    "모두", "벌써", "천천히", "곧", "바로", "특히", "결국", "더", "늘", "항상", "자주",
    "가끔", "지금", "이제", "점점", "거의", "조금", "꼭", "먼저", "새로", "오래", "빨리",
};
const char* const sentence_openers[] = {
    "그리고", "하지만", "그래서", "그러나", "또한", "특히", "결국", "오늘은", "지금은",
    "이제", "한편", "따라서", "예를 들어", "그런데", "물론", "아마",
};
// These end a clause that another clause follows; sentence() may add a comma.
const char* const connective_predicates[] = {
    "하고", "있고", "했지만", "하면서", "해서", "되면", "보니", "가서", "와서", "않고",
    "있어서", "했는데", "되어", "하며", "있지만", "없이", "위해", "통해", "대해", "따라",
};
// These close a statement. The closing mark is not part of the entries here or in the two lists
// below, because sentence() appends it.
const char* const final_predicates[] = {
    "있다", "한다", "했다", "있습니다", "된다", "합니다", "이다", "없다", "했습니다",
    "되었다", "입니다", "됩니다", "것이다", "말했다", "밝혔다", "전했다", "보인다",
    "알려졌다", "나타났다", "시작했다", "늘어났다", "좋아한다", "생각한다", "느꼈다",
    "살고 있다", "걷습니다", "붐빕니다", "바랍니다", "같다", "많다", "좋다", "아니다",
    "않는다", "않았다", "해요", "했어요", "있어요", "좋아요", "가요", "왔다", "갔다",
    "본다", "보았다", "만들었다", "떠났다", "돌아왔다", "기다린다", "찾았다", "열렸다",
    "이어졌다", "줄어들었다", "계속된다", "필요하다", "중요하다", "어렵다", "쉽지 않다",
};
const char* const question_predicates[] = {
    "있을까", "할까요", "입니까", "있습니까", "합니까", "일까", "했을까", "어떨까요",
    "무엇일까", "아닐까", "됩니까", "없을까",
};
const char* const exclamation_predicates[] = {
    "좋다", "대단하다", "멋지다", "놀랍다", "고맙습니다", "반갑습니다", "아름답다",
};
// Family names, then the counters and titles that follow a name.
const char* const family_names[] = {
    "김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오", "서", "신",
    "권", "황", "안", "송", "류", "홍", "전", "고", "문", "양", "손", "배", "백", "허",
};
// noun() joins these to a name with a space; the particle then agrees with the title and not with
// the name.
const char* const name_titles[] = {
    "씨", "교수", "대표", "기자", "선생", "의원", "장관", "작가", "감독", "선수",
};
// ASCII words written in Korean text: abbreviations, brands, names.
const char* const ascii_words[] = {
    "IT", "AI", "TV", "KTX", "CEO", "PC", "SNS", "GDP", "OECD", "K-pop", "USB", "Wi-Fi",
    "Seoul", "Busan", "OK", "CCTV", "ATM", "KBS", "MBC", "LG", "SK", "app", "email",
    "online", "COVID-19", "UN", "EU", "NASA", "DNA", "PDF", "SUV", "BTS", "Netflix",
};
// Number words: a counter after a number drawn in the range given.
struct counter_word {
    // May contain a space, as in "만 원"; line_writer treats the whole as one word and does not
    // break it there.
    const char* counter;
    // Both ends of the range can be drawn.
    uint32_t low;
    uint32_t high;
};
// counter_pick_ weights these by position, so moving an entry changes how often it appears.
const counter_word counters[] = {
    {"년", 1950, 2025}, {"월", 1, 12}, {"일", 1, 31}, {"시", 1, 12}, {"분", 1, 59},
    {"명", 2, 500}, {"개", 2, 99}, {"원", 100, 99000}, {"만 원", 1, 999}, {"%", 1, 99},
    {"호선", 1, 9}, {"세기", 15, 21}, {"층", 1, 63}, {"km", 1, 400}, {"살", 1, 99},
    {"번", 1, 20}, {"가지", 2, 12}, {"만 명", 1, 999}, {"억 원", 1, 9999}, {"℃", 5, 35},
};
// Hanja words in KS X 1001 with their Hangul reading.
struct hanja_word {
    const char* hanja;
    // Printed before the Hanja, which then stands in brackets: 한국(韓國).
    const char* reading;
};
// The korean_prose constructor checks each character of the Hanja column against the repertoire
// and ends the program if one is missing, so a new entry must be in KS X 1001.
const hanja_word hanja_words[] = {
    {"韓國", "한국"}, {"漢陽", "한양"}, {"大韓民國", "대한민국"}, {"漢字", "한자"},
    {"人間", "인간"}, {"社會", "사회"}, {"經濟", "경제"}, {"政治", "정치"}, {"文化", "문화"},
    {"歷史", "역사"}, {"時代", "시대"}, {"國家", "국가"}, {"世界", "세계"}, {"東洋", "동양"},
    {"西洋", "서양"}, {"學校", "학교"}, {"大學", "대학"}, {"先生", "선생"}, {"父母", "부모"},
    {"自然", "자연"}, {"山水", "산수"}, {"天地", "천지"}, {"日本", "일본"}, {"中國", "중국"},
    {"美國", "미국"}, {"新聞", "신문"}, {"問題", "문제"}, {"民主", "민주"}, {"自由", "자유"},
    {"平和", "평화"}, {"統一", "통일"}, {"愛", "애"}, {"心", "심"}, {"道", "도"},
    {"人", "인"}, {"家", "가"}, {"春夏秋冬", "춘하추동"}, {"朝鮮", "조선"}, {"景福宮", "경복궁"},
    {"光化門", "광화문"}, {"漢江", "한강"}, {"首都", "수도"}, {"市民", "시민"}, {"敎育", "교육"},
};
// KS X 1001 symbols that stand alone, after a number, or at the head of a line.
const char* const standalone_symbols[] = {"※", "★", "☆", "○", "●", "◎", "→", "■", "□", "▲", "△", "◆"};

// The particles: a form after a final consonant and one after a vowel; `rieul` is the form after
// ㄹ where it differs (으로/로).
struct particle {
    const char* after_consonant;
    const char* after_vowel;
    // nullptr means that ㄹ is treated like any other final consonant.
    const char* after_rieul;
};
// The order is tied to the weights of particle_pick_ in korean_prose: entry i is drawn with weight
// i. Adding, removing or moving an entry needs the same change there.
const particle particles[] = {
    {"을", "를", nullptr}, {"은", "는", nullptr}, {"이", "가", nullptr}, {"의", "의", nullptr},
    {"에", "에", nullptr}, {"에서", "에서", nullptr}, {"으로", "로", "로"}, {"도", "도", nullptr},
    {"과", "와", nullptr}, {"", "", nullptr}, {"만", "만", nullptr}, {"까지", "까지", nullptr},
    {"부터", "부터", nullptr}, {"에게", "에게", nullptr}, {"보다", "보다", nullptr},
    {"처럼", "처럼", nullptr}, {"이나", "나", nullptr}, {"마다", "마다", nullptr},
    {"하고", "하고", nullptr}, {"이라는", "라는", nullptr},
};

// 물 ends in ㄹ (0xBB3C - 0xAC00 = 3900, and 3900 % 28 = 8), so it becomes 물로, while 집, whose
// remainder is 17, becomes 집으로. With the first particle 물 has no ㄹ form to use and becomes 물을.
std::u16string with_particle(std::u16string word, const particle& p) {
    // An empty word, or one that ends in a digit, a Latin letter, a bracket or a Hanja character,
    // yields 0 and so takes the form for a vowel: KTX becomes KTX는.
    const int final = word.empty() ? 0 : final_consonant(word.back());
    const char* form = final == 0 ? p.after_vowel
                       : (final == 8 && p.after_rieul != nullptr) ? p.after_rieul
                                                                  : p.after_consonant;
    return word + utf16(form);
}

// The array is taken by reference so that its length is deduced; a list can grow without a count
// to maintain.
template <std::size_t N>
std::vector<std::u16string> to_list(const char* const (&words)[N]) {
    std::vector<std::u16string> list;
    for (const char* word : words) list.push_back(utf16(word));
    return list;
}

std::u16string number_text(uint32_t value, bool thousands_separator) {
    const std::string digits = std::to_string(value);
    std::u16string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in front of a digit when the number of digits still to come, this one
        // included, is a multiple of three: 12500 has three left at i = 2 and gives 12,500. The
        // test i > 0 keeps 100 from starting with a comma.
        if (thousands_separator && i > 0 && (digits.size() - i) % 3 == 0) text.push_back(u',');
        text.push_back(static_cast<char16_t>(digits[i]));
    }
    return text;
}

// Lines of 60 to 80 characters, broken between words; paragraphs apart by an empty line.
class line_writer {
public:
    // Holds on to both references, so the random source and the text must outlive the writer. The
    // first line's length is drawn here, which already advances the random source.
    line_writer(random_source& random, std::u16string& out) : random_(random), out_(out) {
        target_ = random_.between(60, 80);
    }
    void word(const std::u16string& w) {
        // The 1 is for the space that would come before the word. With a target of 70 and 66
        // characters on the line, a word of 3 still fits and a word of 4 starts a new line. A word
        // longer than the target is never split: on an empty line the first condition fails and
        // the word is written whole.
        if (line_length_ > 0 && line_length_ + 1 + w.size() > target_) {
            out_.push_back(u'\n');
            line_length_ = 0;
            // A new length is drawn for each line. The draw comes from the generator's own random
            // source, so where lines break also influences the words that follow.
            target_ = random_.between(60, 80);
        }
        if (line_length_ > 0) {
            out_.push_back(u' ');
            ++line_length_;
        }
        out_ += w;
        // Counts UTF-16 units, which are the characters of the output, so a Hangul syllable is as
        // wide as a letter here.
        line_length_ += w.size();
    }
    void end_paragraph() {
        // Ends the last line if there is text on it; the second line end makes the empty line
        // between paragraphs.
        if (line_length_ > 0) out_.push_back(u'\n');
        out_.push_back(u'\n');
        line_length_ = 0;
        target_ = random_.between(60, 80);
    }

private:
    random_source& random_;
    std::u16string& out_;
    std::size_t line_length_ = 0;
    // Has no initial value here; the constructor draws it.
    std::size_t target_;
};

class korean_prose {
public:
    // Decodes the word lists, sizes a picker for each and takes the Hangul words from the sample.
    // The shuffle in the body draws from the random source, so constructing a generator already
    // changes the numbers that come after it.
    korean_prose(random_source& random, const ksx1001_repertoire& repertoire,
                 const std::u16string& sample)
        : random_(random),
          nouns_(to_list(common_nouns)),
          determiners_(to_list(determiners)),
          adverbs_(to_list(adverbs)),
          openers_(to_list(sentence_openers)),
          connectives_(to_list(connective_predicates)),
          finals_(to_list(final_predicates)),
          questions_(to_list(question_predicates)),
          exclamations_(to_list(exclamation_predicates)),
          family_names_(to_list(family_names)),
          titles_(to_list(name_titles)),
          ascii_words_(to_list(ascii_words)),
          symbols_(to_list(standalone_symbols)),
          noun_pick_(nouns_.size(), 1.0),
          determiner_pick_(determiners_.size(), 1.0),
          adverb_pick_(adverbs_.size(), 1.0),
          opener_pick_(openers_.size(), 1.0),
          connective_pick_(connectives_.size(), 1.0),
          final_pick_(finals_.size(), 1.0),
          question_pick_(questions_.size(), 1.0),
          exclamation_pick_(exclamations_.size(), 1.0),
          family_pick_(family_names_.size(), 1.0),
          title_pick_(titles_.size(), 1.0),
          ascii_pick_(ascii_words_.size(), 1.0),
          hanja_pick_(std::size(hanja_words), 1.0),
          counter_pick_(std::size(counters), 1.0),
          symbol_pick_(symbols_.size(), 1.0),
          particle_pick_({18, 16, 16, 10, 10, 6, 5, 5, 4, 5, 1.5, 1, 1, 1, 0.5, 0.5, 0.8, 0.4,
                          0.4, 0.4}),
          noun_kind_pick_({80.0, 2.2, 4.0, 4.5, 4.0, 1.0, 0.7, 0.6, 3.0}),
          sample_words_(hangul_words_of(sample, repertoire)),
          // Given names: two syllables drawn, with a long tail, from all 2,350 of KS X 1001's.
          name_syllable_pick_(0, 1.0) {
        // Collects the syllables in code order; the shuffle below then decides which of them
        // become frequent.
        for (char16_t c = 0xAC00; c <= 0xD7A3; ++c) {
            if (repertoire.holds(c)) name_syllables_.push_back(c);
        }
        // A Fisher-Yates shuffle: position i - 1 is swapped with one of the positions 0 to i - 1.
        // Without it the Zipf weights would favour the syllables with the lowest code points.
        for (std::size_t i = name_syllables_.size(); i > 1; --i) {
            std::swap(name_syllables_[i - 1],
                      name_syllables_[random_.below(static_cast<uint32_t>(i))]);
        }
        // The picker could not be sized in the initialiser list, where the syllables had not been
        // collected yet, so the empty one is replaced here. The exponent 0.9 gives a flatter curve
        // than the 1.0 used for words.
        name_syllable_pick_ = zipf_picker(name_syllables_.size(), 0.9);
        // Only the Hanja are checked here. A character from another list that KS X 1001 lacked
        // would show up in the last share that describe() prints for the prose.
        for (const hanja_word& w : hanja_words) {
            for (char16_t c : utf16(w.hanja)) {
                if (!repertoire.holds(c)) {
                    std::fprintf(stderr, "gen_bench_text: %s is not in KS X 1001\n", w.hanja);
                    std::exit(2);
                }
            }
        }
    }

    void paragraph(line_writer& lines) {
        if (random_.chance(0.04)) {
            // The symbol counts as a word of its own, so a space separates it from the first
            // sentence.
            lines.word(symbols_[symbol_pick_.pick(random_)]);
        }
        const uint32_t sentences = random_.between(2, 7);
        for (uint32_t i = 0; i < sentences; ++i) sentence(lines);
        lines.end_paragraph();
    }

private:
    void sentence(line_writer& lines) {
        // Drawn before the words but used only in the last clause, where it chooses the predicate
        // list and the closing mark.
        const std::size_t kind = sentence_kind_pick_.pick(random_);
        if (random_.chance(0.22)) lines.word(openers_[opener_pick_.pick(random_)]);
        // Two clauses in 40% of the sentences, otherwise one.
        const uint32_t clauses = random_.chance(0.4) ? 2 : 1;
        for (uint32_t c = 0; c < clauses; ++c) {
            // pick() returns 0, 1 or 2, hence the + 1.
            const std::size_t phrases = phrase_count_pick_.pick(random_) + 1;
            for (std::size_t p = 0; p < phrases; ++p) {
                // The chance is tested first, so its number is drawn even when the sample had no
                // usable word. The emptiness test is needed because below(0) returns 0, which
                // would index an empty list.
                if (random_.chance(0.08) && !sample_words_.empty()) {
                    lines.word(sample_words_[random_.below(
                        static_cast<uint32_t>(sample_words_.size()))]);
                }
                if (random_.chance(0.22)) {
                    lines.word(determiners_[determiner_pick_.pick(random_)]);
                }
                std::u16string phrase = with_particle(noun(), particles[particle_pick_.pick(random_)]);
                // The comma is added after the particle, which has to be chosen by the last
                // syllable of the noun.
                if (random_.chance(0.05)) phrase.push_back(u',');
                lines.word(phrase);
            }
            if (random_.chance(0.3)) lines.word(adverbs_[adverb_pick_.pick(random_)]);
            std::u16string predicate;
            // Clauses before the last get a connective and no closing mark. The last clause falls
            // through to the branches for the kind of sentence, with 0, the statement, in the
            // final else.
            if (c + 1 < clauses) {
                predicate = connectives_[connective_pick_.pick(random_)];
                if (random_.chance(0.2)) predicate.push_back(u',');
            } else if (kind == 1) {
                predicate = questions_[question_pick_.pick(random_)] + u"?";
            } else if (kind == 2) {
                predicate = exclamations_[exclamation_pick_.pick(random_)] + u"!";
            } else {
                predicate = finals_[final_pick_.pick(random_)] + u".";
            }
            lines.word(predicate);
        }
    }

    // Returns a noun phrase without its particle, which sentence() adds. The case numbers are
    // positions in noun_kind_pick_, whose weights add up to 100: position 0, with 80, is the plain
    // noun in the default branch, and position 3, with 4.5, is a number.
    std::u16string noun() {
        switch (noun_kind_pick_.pick(random_)) {
            case 1: {  // a person's name, often with a title
                std::u16string name = family_names_[family_pick_.pick(random_)];
                // The two syllables are drawn independently, so the same one can come twice.
                name.push_back(name_syllables_[name_syllable_pick_.pick(random_)]);
                name.push_back(name_syllables_[name_syllable_pick_.pick(random_)]);
                // The space is part of the returned string, so a line never breaks between name
                // and title.
                if (random_.chance(0.6)) name += u" " + titles_[title_pick_.pick(random_)];
                return name;
            }
            case 2:  // an ASCII word
                return ascii_words_[ascii_pick_.pick(random_)];
            case 3: {  // a number with its counter
                const counter_word& counter = counters[counter_pick_.pick(random_)];
                const uint32_t value = random_.between(counter.low, counter.high);
                // The separator starts at 10000: 12500 becomes 12,500원, while a year such as 1987
                // stays 1987년.
                return number_text(value, value >= 10000) + utf16(counter.counter);
            }
            case 4: {  // a Hanja word, alone or after its reading
                const hanja_word& w = hanja_words[hanja_pick_.pick(random_)];
                if (random_.chance(0.5)) return utf16(w.reading) + u"(" + utf16(w.hanja) + u")";
                return utf16(w.hanja);
            }
            case 5: {  // a title in corner brackets
                // Drawn once and used for both brackets, so that the closing one matches the
                // opening one.
                const bool book = random_.chance(0.5);
                return (book ? u"『" : u"「") + nouns_[noun_pick_.pick(random_)] +
                       (book ? u"』" : u"」");
            }
            case 6:  // two nouns joined by a middle dot
                return nouns_[noun_pick_.pick(random_)] + u"·" + nouns_[noun_pick_.pick(random_)];
            case 7: {  // a quoted word
                return u"\"" + nouns_[noun_pick_.pick(random_)] + u"\"";
            }
            case 8: {  // a compound of two common nouns
                return nouns_[noun_pick_.pick(random_)] + nouns_[noun_pick_.pick(random_)];
            }
            default:
                return nouns_[noun_pick_.pick(random_)];
        }
    }

    // The runs of Hangul in the sample, each as often as it stands there, but only those that
    // KS X 1001 holds whole: the prose must convert without loss.
    static std::vector<std::u16string> hangul_words_of(const std::u16string& text,
                                                       const ksx1001_repertoire& repertoire) {
        std::vector<std::u16string> words;
        std::u16string word;
        bool whole = true;
        // The added space is no syllable and so closes a run that reaches the end of the sample;
        // without it the last word would be lost.
        for (char16_t c : text + u" ") {
            if (is_hangul_syllable(c)) {
                word.push_back(c);
                // One syllable outside KS X 1001 spoils the whole run, and the flag stays false
                // until the run ends.
                whole = whole && repertoire.holds(c);
            } else if (!word.empty()) {
                // Particles stay attached, since only a character that isn't a Hangul syllable
                // ends a run; "IT기업은 " yields 기업은.
                if (whole) words.push_back(word);
                word.clear();
                whole = true;
            }
        }
        return words;
    }

    // The same source that line_writer draws from, so words and line lengths come from one
    // sequence of numbers.
    random_source& random_;
    // Members are initialised in the order in which they are declared. The lists must stay ahead
    // of the pickers, whose sizes are read from them.
    std::vector<std::u16string> nouns_, determiners_, adverbs_, openers_, connectives_, finals_,
        questions_, exclamations_, family_names_, titles_, ascii_words_, symbols_;
    zipf_picker noun_pick_, determiner_pick_, adverb_pick_, opener_pick_, connective_pick_,
        final_pick_, question_pick_, exclamation_pick_, family_pick_, title_pick_, ascii_pick_,
        hanja_pick_, counter_pick_, symbol_pick_;
    // Positions in these pickers are used directly as an index into particles[] and as the case
    // number in noun().
    weighted_picker particle_pick_, noun_kind_pick_;
    // Statement, question, exclamation; one, two or three phrases before the predicate.
    weighted_picker sentence_kind_pick_{86, 10, 4};
    weighted_picker phrase_count_pick_{35, 45, 20};
    std::vector<std::u16string> sample_words_;
    // In shuffled order: the position is the rank that name_syllable_pick_ weights.
    std::vector<char16_t> name_syllables_;
    zipf_picker name_syllable_pick_;
};

// --- English prose --------------------------------------------------------------------------

const char* const english_words[] = {
    "the", "of", "and", "to", "a", "in", "is", "that", "it", "was", "for", "on", "are", "as",
    "with", "his", "they", "at", "be", "this", "from", "have", "or", "by", "one", "had", "not",
    "but", "what", "all", "were", "when", "we", "there", "can", "an", "your", "which", "their",
    "said", "if", "do", "will", "each", "about", "how", "up", "out", "them", "then", "she",
    "many", "some", "so", "these", "would", "other", "into", "has", "more", "her", "two",
    "like", "him", "see", "time", "could", "no", "make", "than", "first", "been", "its", "who",
    "now", "people", "my", "made", "over", "did", "down", "only", "way", "find", "use", "may",
    "water", "long", "little", "very", "after", "words", "called", "just", "where", "most",
    "know", "get", "through", "back", "much", "before", "go", "good", "new", "write", "our",
    "used", "me", "man", "too", "any", "day", "same", "right", "look", "think", "also",
    "around", "another", "came", "come", "work", "three", "word", "must", "because", "does",
    "part", "even", "place", "well", "such", "here", "take", "why", "things", "help", "put",
    "years", "different", "away", "again", "off", "went", "old", "number", "great", "tell",
    "men", "say", "small", "every", "found", "still", "between", "name", "should", "home",
    "big", "give", "air", "line", "set", "own", "under", "read", "last", "never", "us", "left",
    "end", "along", "while", "might", "next", "sound", "below", "saw", "something", "thought",
    "both", "few", "those", "always", "show", "large", "often", "together", "asked", "house",
    "world", "going", "want", "school", "important", "until", "form", "food", "keep",
    "children", "feet", "land", "side", "without", "boy", "once", "animals", "life", "enough",
    "took", "sometimes", "four", "head", "above", "kind", "began", "almost", "live", "page",
    "got", "earth", "need", "far", "hand", "high", "year", "mother", "light", "country",
    "father", "let", "night", "following", "picture", "being", "study", "second", "eyes",
    "soon", "times", "story", "boys", "since", "white", "days", "ever", "paper", "hard",
    "near", "sentence", "better", "best", "across", "during", "today", "others", "however",
    "sure", "means", "knew", "try", "told", "young", "miles", "sun", "ways", "thing", "whole",
    "hear", "example", "heard", "several", "change", "answer", "room", "sea", "against", "top",
    "river", "city", "morning", "market", "train", "station", "bridge", "autumn", "coffee",
    "street", "government", "company", "system", "program", "question", "problem", "service",
};
// Written with their capitals, since sentence() raises only the first letter of a sentence.
const char* const english_names[] = {
    "Seoul", "Korea", "London", "Monday", "Friday", "January", "March", "Mr", "Ms", "Han",
    "River", "Kim", "Park", "Europe", "Asia", "English", "Sunday", "July", "October", "Dr",
};

// The counterpart of korean_prose, with the same paragraph() interface to a line_writer but
// without grammar: a sentence is a run of independently drawn words.
class english_prose {
public:
    explicit english_prose(random_source& random)
        : random_(random),
          words_(to_list(english_words)),
          names_(to_list(english_names)),
          word_pick_(words_.size(), 1.0),
          name_pick_(names_.size(), 1.0) {}

    void paragraph(line_writer& lines) {
        const uint32_t sentences = random_.between(2, 7);
        for (uint32_t i = 0; i < sentences; ++i) sentence(lines);
        lines.end_paragraph();
    }

private:
    void sentence(line_writer& lines) {
        // The number of words, names and numbers included.
        const uint32_t length = random_.between(5, 22);
        const std::size_t kind = sentence_kind_pick_.pick(random_);
        for (uint32_t i = 0; i < length; ++i) {
            std::u16string w;
            // A single draw splits three ways: below 0.03 a name, from there to 0.045 a number,
            // and the remaining 95.5% a common word.
            const double r = random_.uniform();
            if (r < 0.03) {
                w = names_[name_pick_.pick(random_)];
            } else if (r < 0.045) {
                w = number_text(random_.between(1, 2025), true);
            } else {
                w = words_[word_pick_.pick(random_)];
            }
            // Lowercase ASCII letters lie 32 above their capitals, so 't' (116) becomes 'T' (84).
            // The range test leaves numbers and words that already have a capital alone.
            if (i == 0 && w[0] >= u'a' && w[0] <= u'z') w[0] = static_cast<char16_t>(w[0] - 32);
            if (i + 1 == length) {
                // The last word takes the closing mark and is never given a comma.
                w.push_back(kind == 0 ? u'.' : kind == 1 ? u'?' : u'!');
            } else if (random_.chance(0.07)) {
                w.push_back(u',');
            }
            lines.word(w);
        }
    }

    random_source& random_;
    std::vector<std::u16string> words_, names_;
    zipf_picker word_pick_, name_pick_;
    weighted_picker sentence_kind_pick_{86, 10, 4};
};

// --- the other inputs -----------------------------------------------------------------------

// A KS X 1001 syllable and an ASCII letter or digit by turns, 70 characters to a line.
std::u16string alternating_text(random_source& random, const ksx1001_repertoire& repertoire,
                                std::size_t characters) {
    std::vector<char16_t> syllables;
    // Syllables are gathered in code order and drawn evenly below, with no Zipf weights, so the
    // text spreads over the whole set instead of favouring a few.
    for (char16_t c = 0xAC00; c <= 0xD7A3; ++c) {
        if (repertoire.holds(c)) syllables.push_back(c);
    }
    const std::u16string ascii =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::u16string text;
    // The loop can pass the requested length by at most 70 characters, because it adds whole lines
    // of 71, so the extra 80 avoids a reallocation.
    text.reserve(characters + 80);
    // 4,000,000 characters need 56,339 lines and come to 4,000,069: one line fewer would stop at
    // 3,999,998.
    while (text.size() < characters) {
        for (int i = 0; i < 35; ++i) {
            text.push_back(syllables[random.below(static_cast<uint32_t>(syllables.size()))]);
            text.push_back(ascii[random.below(static_cast<uint32_t>(ascii.size()))]);
        }
        text.push_back(u'\n');
    }
    return text;
}

// Korean prose in which a share of the characters other than line ends is replaced by ones that
// KS X 1001 lacks, a third each accented Latin, Thai, and Hangul syllables outside KS X 1001.
std::u16string with_unmappable(random_source& random, const ksx1001_repertoire& repertoire,
                               std::u16string text, double share) {
    std::vector<char16_t> latin;
    for (char16_t c : utf16("éèêëàâäçîïôöûüùñÉÜÇÑ")) {
        // The repertoire has the last word: a letter that KS X 1001 turned out to hold would be
        // left out of the pool.
        if (!repertoire.holds(c)) latin.push_back(c);
    }
    std::vector<char16_t> thai;
    for (char16_t c = 0x0E01; c <= 0x0E2E; ++c) thai.push_back(c);
    std::vector<char16_t> hangul = {0xB620};  // 똠, the familiar one
    // Draws until 200 entries lie outside KS X 1001; the same syllable may be entered more than
    // once. More than 8,000 of the 11,172 syllables qualify, so the loop soon ends.
    while (hangul.size() < 200) {
        // 0xD7A4 is one past the last syllable, so the offsets run from 0 to 11,171 and U+D7A3 can
        // still be drawn.
        const char16_t c = static_cast<char16_t>(0xAC00 + random.below(0xD7A4 - 0xAC00));
        if (!repertoire.holds(c)) hangul.push_back(c);
    }
    const std::vector<char16_t>* pools[] = {&latin, &thai, &hangul};
    for (char16_t& c : text) {
        // Line ends are skipped before a number is drawn. Spaces do take part and can be replaced.
        if (c == u'\n' || !random.chance(share)) continue;
        const std::vector<char16_t>& pool = *pools[random.below(3)];
        // One unit replaces one unit, so the text keeps its length and its lines.
        c = pool[random.below(static_cast<uint32_t>(pool.size()))];
    }
    return text;
}

// --- output ---------------------------------------------------------------------------------

void write_ucs2le(const std::string& path, const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // Splitting each unit by shifts writes the low byte first whatever the byte order of the host.
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    // Binary mode matters: where a text stream turns a line feed into two bytes, the extra byte
    // would shift all the 16-bit units after it.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test covers both a file that could not be opened and a failed write. The directory is
    // not created here, so it has to exist.
    if (!out) {
        std::fprintf(stderr, "gen_bench_text: cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

// The inverse of utf16() for a single unit. A Hangul syllable takes the last branch: U+D55C
// becomes ED 95 9C.
std::string utf8(char16_t c) {
    std::string s;
    if (c < 0x80) {
        s.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (c >> 6)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (c >> 12)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return s;
}

// The share of each kind of character, and for Korean text the most frequent syllables.
std::string describe(const char* name, const std::u16string& text,
                     const ksx1001_repertoire& repertoire) {
    // Each character is counted in exactly one of these, so the shares add up to 100% apart from
    // rounding.
    std::size_t hangul = 0, hanja = 0, ascii_alnum = 0, space = 0, ascii_other = 0, newline = 0,
                symbol = 0, unmappable = 0;
    std::map<char16_t, std::size_t> syllables;
    for (char16_t c : text) {
        // Has to come first: a Hangul syllable outside KS X 1001 must count as unmappable, not as
        // Hangul, and must stay out of the syllable table.
        if (!repertoire.holds(c)) {
            ++unmappable;
        } else if (is_hangul_syllable(c)) {
            ++hangul;
            ++syllables[c];
        } else if (is_hanja(c)) {
            ++hanja;
        } else if (c == u'\n') {
            ++newline;
        } else if (c == u' ') {
            ++space;
        } else if (c < 0x80) {
            const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                               (c >= u'a' && c <= u'z');
            // Takes in punctuation and whatever other ASCII is neither alphanumeric, a space nor a
            // line end.
            ++(alnum ? ascii_alnum : ascii_other);
        } else {
            ++symbol;
        }
    }
    const double n = static_cast<double>(text.size());
    auto percent = [n](std::size_t k) { return 100.0 * static_cast<double>(k) / n; };
    std::ostringstream out;
    char line[256];
    std::snprintf(line, sizeof line, "%s: %zu characters, %zu bytes of UCS-2LE\n", name,
                  text.size(), text.size() * 2);
    out << line;
    std::snprintf(line, sizeof line,
                  "  Hangul %.1f%%  Hanja %.2f%%  ASCII letters and digits %.2f%%  spaces %.1f%%"
                  "  ASCII punctuation %.2f%%  line ends %.2f%%  other KS X 1001 %.2f%%"
                  "  not in KS X 1001 %.1f%%\n",
                  percent(hangul), percent(hanja), percent(ascii_alnum), percent(space),
                  percent(ascii_other), percent(newline), percent(symbol), percent(unmappable));
    out << line;
    // Text without Hangul, such as the English prose, skips this part, which also avoids a
    // division by a Hangul count of 0.
    if (!syllables.empty()) {
        std::vector<std::pair<std::size_t, char16_t>> ranked;
        // The count goes first in the pair so that sorting orders by frequency.
        for (auto [c, k] : syllables) ranked.emplace_back(k, c);
        // Sorting through reverse iterators puts the largest pair first; among equal counts the
        // higher code point leads, so the order is fully determined.
        std::sort(ranked.rbegin(), ranked.rend());
        out << "  " << syllables.size() << " distinct syllables; the 20 most frequent:";
        for (std::size_t i = 0; i < 20 && i < ranked.size(); ++i) {
            // The share is of the Hangul counted above, not of the whole text.
            std::snprintf(line, sizeof line, " %s %.1f%%", utf8(ranked[i].second).c_str(),
                          100.0 * static_cast<double>(ranked[i].first) /
                              static_cast<double>(hangul));
            out << line;
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: gen_bench_text SAMPLE.txt OUTPUT_DIRECTORY [CHARACTERS]\n");
        return 2;
    }
    std::ifstream sample_file(argv[1], std::ios::binary);
    if (!sample_file) {
        std::fprintf(stderr, "gen_bench_text: cannot read %s\n", argv[1]);
        return 2;
    }
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::string sample_utf8((std::istreambuf_iterator<char>(sample_file)),
                                  std::istreambuf_iterator<char>());
    const std::string directory = argv[2];
    // A lower bound rather than an exact size: the texts stop at the first paragraph end, or line
    // end for the alternating one, at or past this count.
    const std::size_t characters = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 4000000;

    // Built once and shared, since filling it takes tens of thousands of conversions.
    const ksx1001_repertoire repertoire;
    std::string stats;

    // Each text has a generator with its own seed, so drawing more or fewer numbers for one does
    // not shift the numbers of the others.
    random_source korean_random(0x6B6F7265616E0001ull);
    // Declared outside the block because the unmappable text is made from it further down.
    std::u16string prose;
    {
        // The order of these two lines is part of the result: the constructor shuffles with
        // korean_random, then the writer draws its first line length from it.
        korean_prose generator(korean_random, repertoire, utf16(sample_utf8));
        line_writer lines(korean_random, prose);
        while (prose.size() < characters) generator.paragraph(lines);
    }
    write_ucs2le(directory + "/prose.ucs2le", prose);
    stats += describe("prose", prose, repertoire);

    random_source english_random(0x656E676C69736801ull);
    std::u16string ascii;
    {
        english_prose generator(english_random);
        line_writer lines(english_random, ascii);
        while (ascii.size() < characters) generator.paragraph(lines);
    }
    write_ucs2le(directory + "/ascii.ucs2le", ascii);
    stats += describe("ascii", ascii, repertoire);

    random_source alternating_random(0x616C746572000001ull);
    const std::u16string alternating = alternating_text(alternating_random, repertoire, characters);
    write_ucs2le(directory + "/alternating.ucs2le", alternating);
    stats += describe("alternating", alternating, repertoire);

    random_source unmappable_random(0x756E6D6170000001ull);
    // Works on a copy of the prose, so both files have the same length and the same line breaks.
    // Because line ends are never replaced, the share reported for the whole text comes out
    // slightly under 30%.
    const std::u16string unmappable = with_unmappable(unmappable_random, repertoire, prose, 0.30);
    write_ucs2le(directory + "/unmappable.ucs2le", unmappable);
    stats += describe("unmappable", unmappable, repertoire);

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file.
    std::ofstream(directory + "/stats.txt") << stats;
    std::fputs(stats.c_str(), stdout);
    return 0;
}
