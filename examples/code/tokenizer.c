/* A tokenizer for arithmetic expressions and the state machine of a
 * turnstile: two loops that decide on every character or event. */
#include <ctype.h>
#include <stdio.h>

/* Each call to next_token takes one token and leaves the scanner's position after it for the next
   call, while run_turnstile reads its whole stream in one call and returns the coins counted. */
enum token { NUMBER, PLUS, MINUS, TIMES, DIVIDE, LPAREN, RPAREN, END, BAD };

struct scanner {
    const char *at;
    long value;
};

enum token next_token(struct scanner *s)
{
    while (isspace((unsigned char)*s->at))
        s->at++;
    char c = *s->at;
    /* The terminator is not stepped over, so further calls keep returning END. */
    if (c == '\0')
        return END;
    if (isdigit((unsigned char)c)) {
        s->value = 0;
        do {
            /* For "42" the value goes 0, 4, 42. */
            s->value = s->value * 10 + (*s->at - '0');
            s->at++;
        } while (isdigit((unsigned char)*s->at));
        return NUMBER;
    }
    /* Stepping before the switch consumes a BAD character too, so the next call moves on. */
    s->at++;
    switch (c) {
    case '+':
        return PLUS;
    case '-':
        return MINUS;
    case '*':
    case 'x':
        return TIMES;
    case '/':
        return DIVIDE;
    case '(':
        return LPAREN;
    case ')':
        return RPAREN;
    default:
        return BAD;
    }
}

enum state { LOCKED, UNLOCKED, BROKEN };

int run_turnstile(FILE *events)
{
    enum state state = LOCKED;
    int coins = 0;
    /* An int keeps EOF distinct from every byte getc returns. */
    int ch;
    while ((ch = getc(events)) != EOF) {
        switch (state) {
        case LOCKED:
            if (ch == 'c') {
                coins++;
                state = UNLOCKED;
            } else if (ch == 'k') {
                state = BROKEN;
            }
            break;
        case UNLOCKED:
            if (ch == 'p')
                state = LOCKED;
            else if (ch == 'c')
                coins++;
            break;
        /* Coins go uncounted here until an 'r' arrives. */
        case BROKEN:
            if (ch == 'r') {
                puts("repaired");
                state = LOCKED;
            }
            break;
        }
    }
    return coins;
}
