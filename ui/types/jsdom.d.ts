// jsdom ships no type declarations; the unit tests use only a few of its members.
declare module 'jsdom';
